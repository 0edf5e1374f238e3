// An audio file dropped on the studio: placed at a bar as a new track or spliced into an audio
// track's own audio, on a worker; the song gets the result through addSungVocal.

#include "plugin/ProcessorWorkers.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/render/TakeSplice.h"

#include <cmath>

namespace
{
constexpr double longestDropMinutes = 12.0;
constexpr int longestNewTrackName = 40;
constexpr double beatsPerBar = 4.0;

/** What the drop worker gets, by value. */
struct Drop
{
    juce::File file, current, folder;
    juce::String name, track; // track: the one it goes into, by name
    bool vocal = false, into = false;
    juce::int64 start = 0;
    int bar = 0;
};

void placeDrop (SkyvendaleProcessor& p, const Drop& drop)
{
    const auto header = sv::audioin::info (drop.file);
    if (header.readable && (double) header.frames > 60.0 * header.sampleRate * longestDropMinutes)
    {
        sv::plugin::tellUser (p, "That file is too long (12 minutes at most)");
        return;
    }
    // A little over the limit, so a file of exactly twelve minutes is read whole.
    const auto audio = sv::audioin::read (drop.file, sv::audioin::Layout::stereo, 60.0 * longestDropMinutes + 1.0);
    if (audio.buffer.getNumSamples() < 1)
    {
        sv::plugin::tellUser (p, "Couldn't read that file");
        return;
    }

    // Two drops at once race to make the folder: the one that loses the race finds it made.
    const bool folderReady = drop.folder.createDirectory().wasOk() || drop.folder.isDirectory();
    const auto out = drop.folder.getChildFile (sv::safeFileName (drop.name, {}) + " (dropped).wav").getNonexistentSibling();
    if (!folderReady || !sv::song::spliceIntoFile (audio.buffer, audio.sampleRate, drop.current, drop.start, out).written)
    {
        sv::plugin::tellUser (p, "Couldn't save it into the song");
        return;
    }
    sv::plugin::postToProcessor (
        p,
        [out, drop] (SkyvendaleProcessor& q)
        {
            q.song.addSungVocal (out, drop.name, "dropped in from your files", drop.vocal, "dropped", drop.into, {}, drop.track);
            if (q.onMessage)
                q.onMessage ((drop.into ? "Dropped into " : "New track: ") + drop.name + ", from bar " + juce::String (drop.bar + 1));
        });
}
} // namespace

void SkyvendaleProcessor::placeAudio (const juce::File& file, int track, int bar)
{
    const auto status = song.getStatus();
    if (!status.songOpen || file.getFullPathName().isEmpty() || !file.exists() || file.isDirectory())
        return;

    double tempo = songTransport.tempo();
    if (!(tempo > 0.0))
        tempo = status.song.bpm > 0.0 ? status.song.bpm : 120.0;

    Drop drop;
    drop.file = file;
    drop.bar = std::max (bar, 0);
    drop.start = std::llround (drop.bar * beatsPerBar * 60.0 / tempo * sv::song::spliceRate);
    if (track >= 0 && track < (int) status.trackInfos.size())
    {
        const auto& info = status.trackInfos[(size_t) track];
        drop.name = sv::song::takeNameOf (info.name);
        drop.vocal = sv::song::isVocalName (info.name);
        drop.into = true;
        drop.track = info.name;
        drop.current = juce::File::isAbsolutePath (info.file) ? juce::File (info.file) : juce::File();
    }
    else
    {
        drop.name = file.getFileNameWithoutExtension().substring (0, longestNewTrackName);
    }
    drop.folder = song.songFolder().getChildFile ("voice");
    sv::plugin::launchCounted (*this, [this, drop] { placeDrop (*this, drop); });
}
