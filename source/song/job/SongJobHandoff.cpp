// The song job's DAW hand-off files: built from a copy of the open song and written beside it.

#include "song/job/SongJob.h"

#include "base/SafeFile.h"
#include "song/analysis/SongChords.h"
#include "song/files/CueWav.h"
#include "song/model/HandoffMidi.h"
#include "song/model/MarkerFiles.h"
#include "song/render/SongRender.h"

namespace sv::song::inline job
{
namespace
{
    // Turns a builder that returns bytes into the write step makeHandoff expects. An empty block
    // counts as failure: nothing is written, and the caller of makeHandoff gets an empty File.
    std::function<bool (const Song&, const std::vector<TrackInfo>&, const juce::File&)>
    bytesOf (std::function<juce::MemoryBlock (const Song&, const std::vector<TrackInfo>&)> build)
    {
        return [build = std::move (build)] (const Song& song, const std::vector<TrackInfo>& tracks, const juce::File& path)
        {
            const auto bytes = build (song, tracks);
            return !bytes.isEmpty() && sv::replaceFileAtomically (path, bytes.getData(), bytes.getSize());
        };
    }
} // namespace

// Looks twice for a file it can reuse: first cheaply, then again after copying the song, with the
// hand-off lock held through the write. The build itself works on the copy without the job's lock,
// so a slow one does not block edits. An empty File means no open song, no folder, a directory in
// the way or a failed write.
juce::File SongJob::makeHandoff (const char* suffix, HandoffStamp& stamp, double rate, bool withTracks, const HandoffWrite& write)
{
    const auto pathIn = [suffix] (const juce::File& songFolder, const juce::String& title)
    { return songFolder.getChildFile (songFileName (title, "untitled") + suffix); };
    // The version alone is not enough: a new title or folder changes the path, a different rate
    // changes the content, and the file may have been deleted since. Read the stamp only under the
    // hand-off lock, because it is written there.
    const auto reusable = [&] (int version, const juce::File& path)
    { return stamp.version == version && stamp.file == path && stamp.rate == rate && path.existsAsFile(); };

    // The pill asks on every paint: an unchanged song is answered without copying it. The locks
    // are never nested, so a caller may hold the job's lock.
    int version = 0;
    juce::File path;
    {
        const juce::ScopedLock sl (lock);
        if (!status.songOpen || folder == juce::File())
            return {};
        version = status.songVersion;
        path = pathIn (folder, song.title);
    }
    {
        const std::lock_guard<std::mutex> making (handoffLock);
        if (reusable (version, path))
            return path;
    }

    // Version and path are read again along with the copy, since the song may change between the
    // two holdings. If the first look saw version 7 and an edit made it 8, the copy, the path and
    // the stamp must all speak of 8.
    Song copy;
    std::vector<TrackInfo> tracks;
    {
        const juce::ScopedLock sl (lock);
        if (!status.songOpen || folder == juce::File())
            return {};
        copy = song;
        if (withTracks)
            tracks = status.trackInfos;
        version = status.songVersion;
        path = pathIn (folder, copy.title);
    }

    // The drag on the message thread and the export worker may ask at once: one writes, the
    // other then finds the file stamped.
    const std::lock_guard<std::mutex> making (handoffLock);
    if (path.isDirectory())
        return {};
    if (reusable (version, path))
        return path;
    // On failure the stamp stays as it was, so the next request tries to write again.
    if (!write (copy, tracks, path))
        return {};
    stamp = { version, path, rate };
    return path;
}

juce::File SongJob::allMidi()
{
    return makeHandoff (" - midi.mid", midiStamp, 0.0, true,
                        bytesOf (
                            [] (const Song& s, const std::vector<TrackInfo>& tracks)
                            {
                                // Reading the chords means reading the stems: only for songs with loops.
                                const bool loops = hasLoopPart (s) && handoffTempoUsable (s.bpm);
                                // Without loops or a usable tempo the chord list is empty, but the
                                // MIDI is still built.
                                return handoffSongMidi (s, loops ? songChords (s, tracks) : std::vector<chords::Chord>());
                            }));
}

juce::File SongJob::locatorsMidi()
{
    return makeHandoff (" - locators.mid", locatorsStamp, 0.0, false,
                        bytesOf ([] (const Song& s, const std::vector<TrackInfo>&) { return handoffLocatorMidi (s); }));
}

// Unlike allMidi, an unusable tempo gives no file at all: the empty block makes the write step
// fail.
juce::File SongJob::chordsAndBassMidi()
{
    return makeHandoff (
        " - chords and bass.mid", chordsStamp, 0.0, true,
        bytesOf ([] (const Song& s, const std::vector<TrackInfo>& tracks)
                 { return handoffTempoUsable (s.bpm) ? handoffChordsMidi (s, songChords (s, tracks)) : juce::MemoryBlock(); }));
}

juce::File SongJob::flpMarkers()
{
    return makeHandoff (" - FL markers.flp", flpStamp, 0.0, false,
                        bytesOf ([] (const Song& s, const std::vector<TrackInfo>&) { return flMarkerProject (s); }));
}

// The rate is resolved before the stamp is compared, so requests that resolve to the same rate
// share one file. The file name does not carry the rate: going from 44100 to 48000 rebuilds the
// file at the same path.
juce::File SongJob::cueWav (double sampleRate)
{
    const double rate = cueWavRate (sampleRate);
    return makeHandoff (" - markers.wav", cueWavStamp, rate, false,
                        [rate] (const Song& s, const std::vector<TrackInfo>&, const juce::File& path)
                        {
                            const auto plan = cueWavPlan (s, rate);
                            if (!plan.usable)
                                return false;
                            // The size test inside asks for 44 bytes plus two for each sample, so
                            // 48000 samples need at least 96044 bytes. Anything shorter is
                            // reported as a failure.
                            return sv::replaceFileAtomically (path,
                                                              [&] (const juce::File& temporary)
                                                              {
                                                                  auto out = std::make_unique<juce::FileOutputStream> (temporary, 16384);
                                                                  if (!out->openedOk())
                                                                      return false;
                                                                  if (!writeCueWav (std::move (out), plan.rate, plan.samples, plan.markers))
                                                                      return false;
                                                                  // The header is finished as the writer closes: check it all landed.
                                                                  return temporary.getSize() >= 44 + 2 * plan.samples;
                                                              });
                        });
}
} // namespace sv::song::job
