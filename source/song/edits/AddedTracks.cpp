/*
 * Brings new tracks into the open song, each as a part together with its stem on disk. The stem
 * comes first, copied from another track by duplicateTrack or rendered by addMidiTrack and
 * renderAdded; publishAdded then puts the part into a song copy and updates the track infos and
 * rendered stems to match. Those lists are indexed by track, so they must stay in step with the
 * parts. That last step happens in one hold of the job lock, and a failure before it leaves the
 * published song untouched.
 */
#include "song/edits/AddedTracks.h"

#include "audio/engine/EngineTypes.h"
#include "base/SafeFile.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/PackSources.h"
#include "song/library/WordSearch.h"

#include <algorithm>

namespace sv::song::inline edits
{
namespace
{
    constexpr int lastBuiltInSound = 16; // "Cello"

    // Part names are stored as UTF-8 bytes; decoding them explicitly keeps accented and other
    // non-ASCII letters intact in file names and comparisons.
    juce::String nameOf (const Part& part)
    {
        return juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    }

    /** Copies a file through a temporary sibling, so the target is whole or absent. */
    bool copyWhole (const juce::File& from, const juce::File& to)
    {
        if (!from.existsAsFile() || !to.getParentDirectory().createDirectory())
            return false;
        sv::TemporarySibling temp (to);
        // The target is replaced only after the copy succeeded, so a failed copy never touches it.
        return from.copyFileTo (temp.getFile()) && temp.overwriteTarget();
    }

    /** The sound of a new MIDI track, as the request chooses it. */
    void chooseSound (EditContext& context, const MidiTrackRequest& request, Part& part)
    {
        // The path is tested for being absolute before a File is made from it, as JUCE expects
        // absolute paths there. If the sample is gone, the request drops through to the library
        // search below, since -2 is negative too.
        const bool fromGrains =
            request.sound == -2 && juce::File::isAbsolutePath (request.samplePath) && juce::File (request.samplePath).existsAsFile();
        if (fromGrains)
        {
            if (request.grainSettingsPath.isNotEmpty())
                part.grains = request.grainSettingsPath;
            else
                part.resound = true;
            part.samplePath = request.samplePath;
            part.source = "grains: " + request.text;
            return;
        }

        if (request.sound < 0)
        {
            // The usable library is brought up to date before it is searched, so the pick comes
            // from its current entries.
            context.refreshUsable();
            juce::Random random; // seeded from the clock: equal fits come out in any order
            const auto shots = library::oneShotsFor (*context.usable(), request.text, 1, random);
            if (!shots.isEmpty())
            {
                part.resound = true;
                part.samplePath = shots[0];
                part.source = library::PackSources::label (shots[0]) + juce::File (shots[0]).getFileNameWithoutExtension();
            }
            else
            {
                // With no fitting one-shot the track still gets a sound, built-in number 0, and
                // its source text tells the user why.
                part.sound = 0;
                part.source =
                    "brakkensol: " + juce::String (sv::profileFor (0).name) + " (nothing in your library fit \"" + request.text + "\")";
            }
            return;
        }

        // Negative numbers have left by now, so only the upper end needs limiting: a request for
        // 20 plays sound 16.
        part.sound = std::min (request.sound, lastBuiltInSound);
        part.source = "brakkensol: " + juce::String (sv::profileFor (part.sound).name);
    }
} // namespace

void publishAdded (EditContext& context, Song copy, Part part, const juce::File& stem, const AddedTrack& how)
{
    // An index outside the copy counts as an append, so a stale track number cannot write past the
    // parts.
    const bool replacing = how.replaces >= 0 && how.replaces < (int) copy.parts.size();
    const auto track = replacing ? (size_t) how.replaces : copy.parts.size();
    if (replacing)
        copy.parts[track] = std::move (part);
    else
        copy.parts.push_back (std::move (part));

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            auto infos = status.trackInfos;
            // The description is made from the copy with the part already in place, so it sees the
            // song as it will be published.
            const auto info = context.describeTrack (copy.parts[track], stem, copy);
            if (replacing)
            {
                // The info list can be shorter than the song; it is grown to one entry per part so
                // that the index below is valid.
                if (track >= infos.size())
                    infos.resize (copy.parts.size());
                infos[track] = info;
                if (track < status.rendered.stems.size())
                    status.rendered.stems[track] = stem;
            }
            else
            {
                // Lines the list up so the new info lands at its part's index, whether it was
                // short or long: with six parts including the new one, four infos are padded to
                // five and the push makes six.
                infos.resize (copy.parts.size() - 1);
                infos.push_back (info);
                // The stem is appended only when it would land at its own track's index. With six
                // parts that takes exactly five stems; with four, it would sit in the fifth
                // track's place.
                if (status.rendered.stems.size() + 1 == copy.parts.size())
                    status.rendered.stems.push_back (stem);
            }
            if (how.analyse)
                context.queueEdit ((int) track, EditOp::vocalAnalysis);
            if (how.message.isNotEmpty())
                status.message = how.message;
            if (how.asNote && how.message.isNotEmpty())
            {
                status.note = how.message;
                status.noteTime = juce::Time::getMillisecondCounter();
            }
            // Registered under the same lock and before the publish, so a save that follows the
            // publish finds it waiting.
            if (how.saved)
                context.afterNextSave (how.saved);
            // Must stay last: it moves the song and the infos away, and the steps above still read
            // the copy.
            context.publish (std::move (copy), std::move (infos));
        });
}

juce::File renderAdded (EditContext& context, const Song& copy, const Part& part, int track)
{
    const auto folder = context.songFolder();
    // An index equal to the number of parts is allowed and means append: with ten parts, 0 to 9
    // replace and 10 adds.
    if (folder == juce::File() || track < 0 || track > (int) copy.parts.size())
        return {};

    // The renderer sees the song as it will be, with the part in its place.
    Song song = copy;
    if (track < (int) song.parts.size())
        song.parts[(size_t) track] = part;
    else
        song.parts.push_back (part);

    const auto render = context.session().render;
    juce::AudioBuffer<float> audio;
    if (!context.renderPart (song, song.parts[(size_t) track], render, audio) || audio.getNumSamples() == 0)
        return {};

    // The number is taken even when the write then fails: a half-written name is never reused.
    const auto stems = folder.getChildFile (job::stemsFolderName);
    auto stem = stems.getChildFile (job::stemFileName (track, nameOf (part), "added", context.nextEditNumber()));
    while (stem.exists())
        stem = stems.getChildFile (job::stemFileName (track, nameOf (part), "added", context.nextEditNumber()));
    return context.writeEditStem (stem, audio, render.sampleRate) ? stem : juce::File();
}

void duplicateTrack (EditContext& context, int track)
{
    Song copy;
    juce::File source;
    bool ok = false;
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            copy = context.openSongCopy();
            // Two duplicates queued at 15 tracks: the second finds the song full.
            ok = track >= 0 && track < (int) copy.parts.size() && track < (int) status.trackInfos.size() &&
                 (int) copy.parts.size() < maxTracks;
            // The stem path is read in the same hold as the song copy, so both describe the same
            // state. A path that is not absolute leaves source empty, and the duplicate is given
            // up below.
            if (ok)
                source = juce::File::isAbsolutePath (status.trackInfos[(size_t) track].file)
                             ? juce::File (status.trackInfos[(size_t) track].file)
                             : juce::File();
        });
    const auto folder = context.songFolder();
    if (!ok || folder == juce::File())
        return;

    // A full copy of the part keeps its settings; only the name and the lock differ. Nothing is
    // rendered, since the original's current stem already holds the same sound.
    auto part = copy.parts[(size_t) track];
    part.name += " copy";
    part.locked = false;

    const int number = context.nextEditNumber();
    const auto stem = folder.getChildFile (job::stemsFolderName)
                          .getChildFile (job::stemFileName ((int) copy.parts.size(), nameOf (part), "copy", number));
    if (source == juce::File() || !copyWhole (source, stem))
        return;

    publishAdded (context, std::move (copy), std::move (part), stem);
}

void addMidiTrack (EditContext& context, const MidiTrackRequest& request)
{
    const auto copy = context.openSongCopy();
    const auto folder = context.songFolder();
    if (copy.parts.empty() || (int) copy.parts.size() >= maxTracks || folder == juce::File())
        return;

    Part part;
    part.kind = PartKind::lead;
    part.midi = true;

    const juce::String base = request.sound == -2 ? "Grains " : "MIDI ";
    // Numbers by counting the names that begin with the same word, so "MIDI 1" and "MIDI 1 copy"
    // make the next one "MIDI 3".
    const auto named = std::count_if (copy.parts.begin(), copy.parts.end(), [&] (const Part& p) { return nameOf (p).startsWith (base); });
    part.name = (base + juce::String ((int) named + 1)).toStdString();

    // The sound has to be chosen before the render below, which works from this part.
    chooseSound (context, request, part);
    part.remix = "a MIDI track: write its notes below";

    const auto render = context.session().render;
    juce::AudioBuffer<float> audio;
    // Only the length is checked, so a silent render of a track that has no notes yet still counts
    // as a success.
    if (!context.renderPart (copy, part, render, audio) || audio.getNumSamples() == 0)
        return;

    const int number = context.nextEditNumber();
    const auto stem = folder.getChildFile (job::stemsFolderName)
                          .getChildFile (job::stemFileName ((int) copy.parts.size(), nameOf (part), "midi", number));
    if (!context.writeEditStem (stem, audio, render.sampleRate))
        return;

    publishAdded (context, copy, std::move (part), stem);
}

MidiTrackRequest midiTrackRequestOf (const QueuedEdit& edit)
{
    MidiTrackRequest request;
    if (edit.payload != nullptr)
        if (auto* r = std::get_if<MidiTrackRequest> (edit.payload.get()))
            request = *r;
    return request;
}
} // namespace sv::song::edits
