/*
 * Restores a plug-in state block, writes one out and loads a track's live sound, each returning a
 * report of the result. The processor starts the slow work on other threads, and waitFor polls
 * until a counter shows that it is done. It sleeps without dispatching messages, so it suits only
 * conditions that can come true without this thread's message loop. A restored song also needs one
 * timer callback after it has opened, because that applies the mix stored in the state.
 */
#include "SvhostState.h"
#include "HostJson.h"

#include "base/SafeFile.h"

#include <stdexcept>

namespace svhost
{
namespace
{
    constexpr int waitMs = 120000;

    // The condition is tested before the clock, so one that already holds returns at once without
    // a sleep. False means the limit passed with the condition still unmet.
    bool waitFor (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > until)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

    // Lists only the sampler's first file, and leaves the song folder empty unless a song is open.
    juce::var instanceOf (SkyvendaleProcessor& p)
    {
        const auto place = p.sky.place();
        juce::String samplerFile;
        {
            const auto sampler = p.sounds.samplerStatus();
            samplerFile = sampler.files.isEmpty() ? juce::String() : sampler.files[0];
        }
        const auto status = p.song.getStatus();
        return object ({ { "city", place.city },
                         { "country", place.country },
                         { "lat", place.latitude },
                         { "lon", place.longitude },
                         { "theme", p.theme.load() },
                         { "preset", p.getCurrentProgram() },
                         { "samplePath", p.sounds.userSample().path },
                         { "samplerOn", p.sounds.samplerIsOn() },
                         { "samplerFile", samplerFile },
                         { "grainPath", p.sounds.grainSoundPath() },
                         { "stateNamedSong", p.housekeeping.stateNamedSong() },
                         { "songFolder", status.songOpen ? p.song.songFolder().getFullPathName() : juce::String() },
                         { "autoMix", p.player.autoMix.load() },
                         { "pump", p.player.pump.load() } });
    }
} // namespace

juce::var restoreState (SkyvendaleProcessor& p, const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.existsAsFile() || !file.loadFileAsData (block))
        throw std::runtime_error (("can't read the state file " + file.getFullPathName()).toStdString());
    // Read before the state is set, because setting it can submit the open request; a later
    // reading could miss the change that the wait looks for.
    const int handled = p.song.requestsHandled();
    p.setStateInformation (block.getData(), (int) block.getSize());

    const auto pending = p.housekeeping.studioMixFolder();
    bool opened = false;
    if (p.housekeeping.stateNamedSong() && pending.isNotEmpty())
    {
        // The open request is taken by the job thread; the hand-over then applies the stored mix.
        const bool alreadyOpen = p.song.songFolder().getFullPathName().equalsIgnoreCase (pending);
        // With the folder already open the count may never move, so waiting would only run into
        // the limit. A timeout is not thrown here; the check below settles songOpened.
        if (!alreadyOpen)
            waitFor ([&] { return p.song.requestsHandled() != handled; });
        const auto status = p.song.getStatus();
        // The folder is compared too, since a different song may still be open after a failed
        // request. Without a match no tick runs and the report says songOpened false.
        opened = status.songOpen && p.song.songFolder().getFullPathName().equalsIgnoreCase (pending);
        if (opened)
            p.timerCallback();
    }
    // Taken after the tick, so the report includes what the hand-over changed.
    auto report = instanceOf (p);
    report.getDynamicObject()->setProperty ("bytes", (juce::int64) block.getSize());
    report.getDynamicObject()->setProperty ("songOpened", opened);
    return report;
}

juce::var saveState (SkyvendaleProcessor& p, const juce::File& file)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    if (!sv::replaceFileAtomically (file, block.getData(), block.getSize()))
        throw std::runtime_error (("can't write " + file.getFullPathName()).toStdString());
    // The length is the little-endian 32-bit number in bytes 4 to 7: 10 02 00 00 in hex is 528. A
    // block shorter than 8 bytes reports 0, so nothing is read past its end.
    const auto length = block.getSize() >= 8 ? (juce::int64) juce::ByteOrder::littleEndianInt (block.begin() + 4) : 0;
    return object ({ { "file", file.getFullPathName() }, { "bytes", (juce::int64) block.getSize() }, { "xmlLength", length } });
}

juce::var loadTrackSound (SkyvendaleProcessor& p, int track)
{
    p.sounds.loadTrackSound (track);
    // Waits until the job count is zero, so any other job running at the time holds this up as
    // well. The sample lengths below are read only once the loading is over.
    if (!waitFor ([&] { return p.jobs.load() == 0; }))
        throw std::runtime_error ("the track sound did not load in time");
    juce::Array<juce::var> notes;
    for (const auto& [note, length] : p.pads.drums().sampleLengths())
        notes.add (object ({ { "note", note }, { "length", length } }));
    return object ({ { "track", track },
                     { "liveTrack", p.sounds.trackSynthTrack() },
                     { "liveTrackLoaded", p.sounds.trackSynthLoaded() },
                     { "noteCount", notes.size() },
                     { "notes", notes } });
}
} // namespace svhost
