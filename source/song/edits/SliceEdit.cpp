/*
 * Turns a library loop track into a drum track that can be edited note by note. The track's
 * current stem is searched for hits, which supply both the short samples of a new kit and the
 * notes that play them, and the part is then rendered again as drums. The song is copied under the
 * lock, changed and rendered without it, and published under the lock at the end, so a return on
 * the way leaves the open song as it was, though slice files already written stay on disk.
 */
#include "song/edits/SliceEdit.h"

#include "base/DrumNotes.h"
#include "base/SafeFile.h"
#include "song/analysis/DrumHits.h"
#include "song/edits/EditHelpers.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/HitCuts.h"

namespace sv::song::inline edits
{
namespace
{
    constexpr int fewestHits = 4;
    constexpr double sliceSeconds = 0.6;
    constexpr double longestStemSeconds = 60.0 * 60.0;
    const char* slicesFolderName = "slices";

    /** The next numbered file that isn't on disk yet: every try uses up a number. */
    juce::File freshFile (EditContext& context, const juce::File& folder, const std::function<juce::String (int)>& name)
    {
        auto file = folder.getChildFile (name (context.nextEditNumber()));
        while (file.exists())
            file = folder.getChildFile (name (context.nextEditNumber()));
        return file;
    }
} // namespace

// track counts from 0 but is shown from 1, so track 2 gives a name that starts with "3".
juce::String sliceFileName (int track, const juce::String& partName, int sound, int number)
{
    return juce::String (track + 1) + " " + sv::safeFileName (partName, "track") + " " + juce::String (sound) + " (" +
           juce::String (number) + ").wav";
}

// Closed and open hats share one count, and a sound that is no kick, snare or hat goes to "other".
// Two kicks, a snare and an open hat give "sliced into 4 hits: 2 kicks, 1 snares, 1 hats, 0
// other", followed by the hint about the grid.
juce::String slicedRemix (const std::vector<int>& hitSounds)
{
    int kicks = 0, snares = 0, hats = 0, other = 0;
    for (auto sound : hitSounds)
    {
        if (sound == drum::kick)
            ++kicks;
        else if (sound == drum::snare)
            ++snares;
        else if (sound == drum::closedHat || sound == drum::openHat)
            ++hats;
        else
            ++other;
    }
    return "sliced into " + juce::String ((int) hitSounds.size()) + " hits: " + juce::String (kicks) + " kicks, " + juce::String (snares) +
           " snares, " + juce::String (hats) + " hats, " + juce::String (other) + " other. edit them on the grid";
}

void sliceDrums (EditContext& context, int track)
{
    Song copy;
    juce::File stemFile;
    bool ok = false;
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            copy = context.openSongCopy();
            if (track < 0 || track >= (int) copy.parts.size() || copy.parts[(size_t) track].kind != PartKind::libraryLoop)
                return;
            if (track < (int) status.trackInfos.size() && status.trackInfos[(size_t) track].file.isNotEmpty())
                stemFile = juce::File (status.trackInfos[(size_t) track].file);
            // Reached only for a library loop inside the song; a track without a stem file gets
            // here too and is stopped by the empty stemFile below.
            ok = true;
        });
    if (!ok || stemFile == juce::File())
        return;

    // The hits come from the track's stem and not from the loop's library file, so their positions
    // are already positions in the stem.
    const auto stem = readStereo (stemFile, longestStemSeconds);
    if (stem.audio.getNumSamples() == 0)
        return;
    const double rate = stem.sampleRate;
    const auto hits = slice::findHits (stem.audio, rate);
    if ((int) hits.size() < fewestHits)
    {
        context.withLock ([] (EditArgs&, Status& status) { status.message = "couldn't find clear hits in this loop"; });
        return;
    }

    const auto folder = context.songFolder();
    if (folder == juce::File())
        return;
    auto& part = copy.parts[(size_t) track];
    const auto name = juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    // The peak of each sound's strongest hit serves twice: to choose the hit to cut, and as the
    // reference for the strength of each note.
    const auto strongest = hitcuts::strongestPerSound (hits);

    // One slice per sound: its last hit at full strength, up to the next hit, at most 0.6 s.
    const auto slices = folder.getChildFile (slicesFolderName);
    slices.createDirectory();
    std::map<int, juce::String> kit;
    for (const auto& [sound, peak] : strongest)
    {
        const auto index = hitcuts::hitToCut (hits, sound, peak, true);
        const int length = hitcuts::cutLength (hits, index, stem.audio.getNumSamples(), (int) (sliceSeconds * rate));
        const auto cut = hitcuts::fadedCut (stem.audio, hits[index].pos, length, rate);
        const auto file = freshFile (context, slices, [&] (int n) { return sliceFileName (track, name, sound, n); });
        // The kit names a sound only once its file is written, so it holds no path to a slice that
        // failed.
        if (length > 0 && writeStem (file, cut, rate))
            kit[sound] = file.getFullPathName();
    }

    std::vector<Note> notes;
    std::vector<int> sounds;
    for (const auto& hit : hits)
    {
        // at() throws for a sound that isn't in the map, so strongest has to be built from these
        // same hits.
        notes.push_back (hitcuts::hitNote (hit, rate, copy.bpm, strongest.at (hit.note)));
        sounds.push_back (hit.note);
    }

    // juce::File expects an absolute path, so any other samplePath is used as plain text.
    const auto loopName =
        juce::File::isAbsolutePath (part.samplePath) ? juce::File (part.samplePath).getFileNameWithoutExtension() : part.samplePath;
    // From here the part, still only in the copy, is a drum part: the fields that describe a loop
    // and its layout are cleared so that nothing of the old loop is left beside the new notes.
    part.kind = PartKind::drums;
    part.kit = std::move (kit);
    part.notes = std::move (notes);
    part.samplePath = {};
    part.candidates.clear();
    part.autoTune = 0;
    part.regionStart = 0;
    part.regionBars = 0;
    part.barSrc.clear();
    part.loopStartBars.clear();
    part.source = "sliced: " + loopName;
    part.remix = slicedRemix (sounds);

    const auto session = context.session();
    juce::AudioBuffer<float> audio;
    if (!context.renderPart (copy, part, session.render, audio) || audio.getNumSamples() == 0)
        return;
    // The new stem gets a name of its own, so the file the open song still plays isn't overwritten
    // before the publish.
    const auto newStem = freshFile (context, folder.getChildFile (job::stemsFolderName),
                                    [&] (int n) { return job::stemFileName (track, name, "sliced", n); });
    if (!context.writeEditStem (newStem, audio, session.render.sampleRate))
        return;

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            auto infos = status.trackInfos;
            // The info list can be shorter than the part list; it is grown first so that the write
            // at track stays in range.
            if (infos.size() < copy.parts.size())
                infos.resize (copy.parts.size());
            infos[(size_t) track] = context.describeTrack (copy.parts[(size_t) track], newStem, copy);
            if ((size_t) track < status.rendered.stems.size())
                status.rendered.stems[(size_t) track] = newStem;
            // The sentence reads from copy, so it has to be made before copy is moved into
            // publish.
            status.message = name + ": " + copy.parts[(size_t) track].remix;
            context.publish (std::move (copy), std::move (infos));
        });
}
} // namespace sv::song::edits
