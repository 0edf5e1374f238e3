/*
 * Changes the whole song at once: its section order, its tempo or its key. Each edit copies the
 * song under the lock, does the slow rendering without it, and takes the lock again to publish. A
 * new order or tempo renders everything into a fresh folder, while a key change renders just the
 * tracks it alters and then rebuilds the mix. A failed render returns before publishing, so the
 * open song is replaced only by a complete result.
 */
#include "song/edits/WholeSongEdits.h"

#include "base/NoteNames.h"
#include "song/edits/Rearrange.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/TrackDescription.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace sv::song::inline edits
{
namespace
{
    constexpr double lowestTempo = 30.0;
    // Differences below this count as the same tempo: at 120 bpm a request for 120.04 does
    // nothing.
    constexpr double smallestTempoChange = 0.05;
    constexpr int noKnownKey = 99; // tuneFor's answer for a loop whose key isn't known

    // The name is stored as UTF-8 bytes; juce::String's plain const char* constructor expects
    // ASCII, so the encoding is stated here.
    juce::String nameOf (const Part& part)
    {
        return juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    /** The song folder's child prefix + the next edit number (+ suffix); a name already on disk
        takes the number after it. Empty without a song folder. */
    juce::File renderFolder (EditContext& context, const juce::String& prefix)
    {
        const auto folder = context.songFolder();
        if (folder == juce::File())
            return {};
        auto child = folder.getChildFile (prefix + juce::String (context.nextEditNumber()));
        // Each round asks for another edit number, so the loop ends at the first name that isn't
        // on disk. The folder isn't created here.
        while (child.exists())
            child = folder.getChildFile (prefix + juce::String (context.nextEditNumber()));
        return child;
    }

    /** Renders the whole song into folder, reporting progress into the status and stopping when
        the job thread is asked to exit. */
    bool renderWhole (EditContext& context, const Song& song, const juce::File& folder, Rendered& rendered)
    {
        // An empty folder counts as a failed render, so the callers report a missing song folder
        // in the same way as a render that went wrong.
        if (folder == juce::File())
            return false;
        auto progress = [&context] (float fraction) { context.reportProgress (fraction); };
        auto stop = [&context] { return context.shouldExit(); };
        return context.renderSong (song, context.session().render, folder, rendered, progress, stop);
    }

    /** Makes a whole render's song the open song: its tone-match figures, the DAW helper files,
        the render result and track descriptions, stage 4 with the sentence, and the save. */
    void publishWhole (EditContext& context, Song song, Rendered rendered, const juce::String& sentence)
    {
        song.matchEqDb = rendered.matchEqDb;
        song.matchGainDb = rendered.matchGainDb;
        song.playbackMakeupDb = rendered.playbackMakeupDb;
        song.mixShaped = true;

        // Called while rendered still names the folder it was rendered into and holds its mix
        // audio; the next two lines change both.
        const auto helper = context.songHelper (song, rendered);
        // The render went into a child folder, but the status is given the song's own folder.
        rendered.folder = context.songFolder();
        rendered.mixAudio.reset();

        context.withLock (
            [&] (EditArgs&, Status& status)
            {
                std::vector<model::TrackInfo> infos;
                infos.reserve (song.parts.size());
                // Makes one description per part, with an empty file where the render has no stem,
                // so the indexes of infos and parts stay aligned. This has to come before rendered
                // is moved into the status.
                for (size_t i = 0; i < song.parts.size(); ++i)
                    infos.push_back (
                        context.describeTrack (song.parts[i], i < rendered.stems.size() ? rendered.stems[i] : juce::File(), song));
                status.rendered = std::move (rendered);
                if (helper.existsAsFile())
                    status.ableton = helper.getFullPathName();
                // Set before publishing, because a failed save sets its own stage there and this
                // line would otherwise overwrite it.
                context.setStage (job::done, 1.0f, sentence);
                context.publish (std::move (song), std::move (infos)); // saves; a failed save sets stage 5
            });
    }

    /** Renders the changed tracks two at a time (the part renderer may run on several threads)
        and writes their stems in track order, so the numbers follow the tracks. The stems, one per
        changed track, or none when any render or write failed. */
    std::vector<juce::File> renderMoved (EditContext& context, const Song& song, const std::vector<int>& changed,
                                         const juce::String& keyWords)
    {
        const auto folder = context.songFolder();
        if (folder == juce::File())
            return {};
        const auto settings = context.session().render;
        const auto stems = folder.getChildFile (job::stemsFolderName);

        // A render that succeeds but yields no samples counts as a failure, so no empty stem gets
        // written.
        auto render = [&] (int track, juce::AudioBuffer<float>& audio)
        {
            try
            {
                return context.renderPart (song, song.parts[(size_t) track], settings, audio) && audio.getNumSamples() > 0;
            }
            catch (...) // nothing leaves a helper thread; the key change just stops
            {
                return false;
            }
        };
        auto announce = [&] (int track)
        {
            const auto name = nameOf (song.parts[(size_t) track]);
            context.withLock ([&] (EditArgs&, Status& status) { status.message = "moving " + quoted (name) + " to " + keyWords + "..."; });
        };

        std::vector<juce::File> written;
        // With five changed tracks the rounds start at 0, 2 and 4, and the last one has no
        // partner.
        for (size_t k = 0; k < changed.size(); k += 2)
        {
            const bool pair = k + 1 < changed.size();
            // Each thread writes its own element of these arrays, and the second elements are read
            // only after the join.
            juce::AudioBuffer<float> audio[2];
            bool rendered[2]{ false, false };

            announce (changed[k]);
            std::thread second;
            if (pair)
            {
                announce (changed[k + 1]);
                try
                {
                    // The lambda refers to locals of this round, so the thread must be joined
                    // before the round ends; a return added between here and the join would
                    // destroy a joinable std::thread, which terminates the program.
                    second = std::thread ([&] { rendered[1] = render (changed[k + 1], audio[1]); });
                }
                catch (const std::system_error&) // no thread to be had: it renders after the first
                {
                }
            }
            rendered[0] = render (changed[k], audio[0]);
            // Without a helper thread the second track renders here, but only if the first
            // succeeded, because one failure discards the whole result anyway.
            if (second.joinable())
                second.join();
            else if (pair && rendered[0])
                rendered[1] = render (changed[k + 1], audio[1]);

            // Edit numbers are taken here, after both renders, rather than in the threads, so they
            // don't depend on which render finishes first.
            for (int n = 0; n < (pair ? 2 : 1); ++n)
            {
                // Returns an empty list even when earlier stems are written; the caller notices
                // the failure by comparing the list's size with the number of changed tracks.
                if (!rendered[n])
                    return {};
                const int track = changed[k + (size_t) n];
                const auto name = nameOf (song.parts[(size_t) track]);
                auto stem = stems.getChildFile (keyStemName (track, name, song.key, song.minor, context.nextEditNumber()));
                while (stem.exists())
                    stem = stems.getChildFile (keyStemName (track, name, song.key, song.minor, context.nextEditNumber()));
                if (!context.writeEditStem (stem, audio[n], settings.sampleRate))
                    return {};
                written.push_back (stem);
            }
        }
        return written;
    }

    // True for drum, percussion and effect loops, which a key change leaves alone. A path the
    // library doesn't hold gives false, so such a loop is still re-tuned.
    bool keepsItsTuning (const Library& library, const juce::String& path)
    {
        const auto found =
            std::find_if (library.entries.begin(), library.entries.end(), [&] (const LibraryEntry& e) { return e.path == path; });
        if (found == library.entries.end())
            return false;
        return found->loopKind == LoopKind::drums || found->loopKind == LoopKind::percussion || found->loopKind == LoopKind::fx;
    }

    // An unknown key becomes no shift at all; passed on as it is, the marker 99 would be taken for
    // a shift of 99 semitones.
    int tuning (EditContext& context, const juce::String& path, int key, bool minor)
    {
        const int shift = context.tuneFor (path, key, minor);
        return shift == noKnownKey ? 0 : shift;
    }

    /** Re-tunes a loop track to the song's key; false when it stays as it is. */
    bool retuneLoop (EditContext& context, Part& part, const Song& song)
    {
        const auto& library = context.jobLibrary();
        if (keepsItsTuning (library, part.samplePath))
            return false;
        // The two lists run in parallel but may differ in length, so only the indexes both have
        // are updated.
        const int count = std::min (part.candidates.size(), part.candidateTunes.size());
        for (int j = 0; j < count; ++j)
            part.candidateTunes.set (j, tuning (context, part.candidates[j], song.key, song.minor));
        // The shift is worked out afresh for the new key, not added to the old one, so repeated
        // key changes don't pile up. It is set before the remix text, which is built from the
        // part.
        part.autoTune = tuning (context, part.samplePath, song.key, song.minor);
        part.remix = library::remixText (part, 0.0, song, library, &context.sampleFeatures()) + library::arrangementText (part);
        return true;
    }

    /** Moves a note track's notes; false when it stays as it is. */
    bool moveNotes (Part& part, int shift)
    {
        // With no shift the track's existing stem still fits, so false spares it a render.
        // Otherwise the clamp below can lose pitch: 125 moved up 5 stops at 127, and moving back
        // down 5 gives 122.
        if (shift == 0)
            return false;
        // A note pushed past the MIDI range would not play at all: it stops at the edge.
        for (auto& note : part.notes)
            note.pitch = std::clamp (note.pitch + shift, 0, 127);
        return true;
    }
} // namespace

juce::String keyStemName (int track, const juce::String& partName, int key, bool minor, int number)
{
    // The key part of the name is "Am" for key 9 in minor and "A" in major.
    return job::stemFileName (track, partName, juce::String (noteNameOf (key)) + (minor ? "m" : ""), number);
}

void applyArrange (EditContext& context)
{
    Song song;
    std::vector<arrange::Item> order;
    // The order and the song are read under one lock, so the order is applied to the song that was
    // open at the same moment.
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            order = args.arrangement;
            song = context.openSongCopy();
        });
    if (order.empty() || song.sections.empty())
        return;

    const auto next = rearranged (song, arrangement (song.sections, order));
    context.setStage (job::rendering, 0.05f, "rebuilding " + quoted (song.title) + " in its new shape...");

    Rendered rendered;
    // Rendering goes into a new numbered folder, so the files of the song as it stands aren't
    // overwritten if this fails.
    if (!renderWhole (context, next, renderFolder (context, "arrangement "), rendered))
    {
        context.setStage (job::failed, 0.0f, "couldn't record the new arrangement");
        return;
    }
    const auto sentence = quoted (next.title) + " rebuilt: " + juce::String (songBars (next.sections)) + " bars, " +
                          juce::String ((int) next.sections.size()) + " sections";
    publishWhole (context, next, std::move (rendered), sentence);
}

void retempoSong (EditContext& context)
{
    Song song;
    double bpm = 0.0;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            song = context.openSongCopy();
            bpm = args.newBpm;
        });
    // The finite test comes first because comparisons with NaN are false, and a NaN tempo would
    // slip past the other two.
    if (song.sections.empty() || !std::isfinite (bpm) || bpm < lowestTempo || std::abs (bpm - song.bpm) < smallestTempoChange)
        return;

    // Kept for the closing sentence, since the next line overwrites the song's tempo.
    const double old = song.bpm;
    song.bpm = bpm; // notes keep their places in beats
    context.setStage (job::rendering, 0.05f,
                      "your DAW is at " + tempoText (bpm) + " bpm: recording " + quoted (song.title) + " at that tempo...");

    Rendered rendered;
    // At 128 bpm with edit number 7 the folder is "tempo 128.0 7"; the number keeps two renders at
    // the same tempo apart.
    if (!renderWhole (context, song, renderFolder (context, "tempo " + juce::String (bpm, 1) + " "), rendered))
    {
        context.setStage (job::failed, 0.0f, "couldn't record the song at the new tempo");
        return;
    }
    // Built before the call below moves the song, whose title it uses.
    const auto sentence = quoted (song.title) + " is now at " + tempoText (bpm) + " bpm (was " + tempoText (old) +
                          "), same key: drag the tracks again for the new tempo";
    publishWhole (context, std::move (song), std::move (rendered), sentence);
}

void retuneSong (EditContext& context, int keyTrack)
{
    if (keyTrack < 0 || keyTrack > 23)
        return;
    // 0 to 11 are the major keys and 12 to 23 the minor ones: 21 gives key 9 and minor, which is A
    // minor.
    const int key = keyTrack % 12;
    const bool minor = keyTrack >= 12;

    Song song;
    std::vector<model::TrackInfo> infos;
    // Song and track descriptions are copied under the same lock, so index i means the same track
    // in both.
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            song = context.openSongCopy();
            infos = status.trackInfos;
        });
    if (song.parts.empty() || (song.key == key && song.minor == minor))
        return;

    // The shift needs the old key, so it is computed before the two lines below replace it. The
    // loops further down are tuned from the song's fields and need the new key in place by then.
    const int shift = keyShift (song.key, song.minor, key, minor);
    song.key = key;
    song.minor = minor;
    const auto keyWords = juce::String (noteNameOf (key)) + (minor ? " minor" : " major");

    std::vector<int> changed;
    // Stops at the shorter list, because every changed index is later used on both.
    const int tracks = std::min ((int) infos.size(), (int) song.parts.size());
    for (int i = 0; i < tracks; ++i)
    {
        auto& part = song.parts[(size_t) i];
        // Loops get a new tuning and other tracks have their notes moved. Drums and transitions
        // fail the kind tests before moveNotes is reached, so their notes stay untouched.
        if (part.kind == PartKind::libraryLoop
                ? retuneLoop (context, part, song)
                : part.kind != PartKind::drums && part.kind != PartKind::transitions && moveNotes (part, shift))
            changed.push_back (i);
    }

    // When no track changes, both lists are empty and their sizes match, so the edit carries on
    // and publishes the new key with the existing stems.
    const auto stems = renderMoved (context, song, changed, keyWords);
    if (stems.size() != changed.size())
        return; // stems already written stay on disk, unused
    // Only the changed tracks are described again; the others keep the description copied at the
    // start.
    for (size_t k = 0; k < changed.size(); ++k)
        infos[(size_t) changed[k]] = context.describeTrack (song.parts[(size_t) changed[k]], stems[k], song);

    // Mixed before the lock is taken, from descriptions that already include the new stems.
    const auto mix = context.rebuildMix (song, infos);
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            // The status may hold fewer stems than the song has tracks, so each index is checked
            // before it is written.
            for (size_t k = 0; k < changed.size(); ++k)
                if ((size_t) changed[k] < status.rendered.stems.size())
                    status.rendered.stems[(size_t) changed[k]] = stems[k];
            if (mix != juce::File())
                status.rendered.mix = mix;
            // The MIDI file is written again at its existing path, so that it follows the moved
            // notes; a song without one doesn't gain one.
            if (status.rendered.midi != juce::File())
                context.writeMidi (song, status.rendered.midi);
            // Uses the title before the next line moves the song away.
            status.message = quoted (song.title) + " is now in " + keyWords;
            context.publish (std::move (song), std::move (infos));
        });
}
} // namespace sv::song::edits
