// Mastering the open song: the settings key a master is made with, the one-off master worker, the
// offline master bus, and the master file the mix drag hands out. The audio callback only reads
// the published atomics; the key, text and file sit behind masterLock.

#include "plugin/OfflineSong.h"
#include "plugin/SkyvendaleProcessor.h"

#include "song/render/OfflineMaster.h"

namespace
{
constexpr int busyPollMs = 50;
const char* const unsavedMaster = "Couldn't save the master";

juce::String switchText (bool on)
{
    return on ? "1.000" : "0.000";
}
} // namespace

juce::String SkyvendaleProcessor::masterKeyNow (int preset)
{
    int version = 0;
    song.withLock ([&version] (SongJob::EditArgs&, SongJob::Status& status) { version = status.songVersion; });

    juce::String key;
    key << preset << "|" << version << "|" << song.songFolder().getFullPathName();
    for (const auto& m : player.mixes)
    {
        for (float v : { m.gain.load(), m.pan.load(), m.tone.load(), m.space.load(), m.echo.load(), m.warmth.load(), m.nostalgia.load(),
                         m.chorus.load() })
            key << "|" << juce::String (v, 3);
        key << "|" << switchText (m.mute.load()) << "|" << switchText (m.solo.load()) << "|" << switchText (m.fxBypass.load());
    }

    sv::song::VocalChain chain;
    {
        const juce::SpinLock::ScopedLockType hold (masterChainLock);
        chain = masterChain;
    }
    key << "|mb " << juce::String (masterMix.gain.load(), 2) << " " << juce::String (masterMix.pan.load(), 2) << " "
        << (masterChainOff.load() ? "1" : "0") << " " << juce::JSON::toString (chainToVar (chain), true);
    key << "|pump " << juce::String (player.pump.load()) << "|feel " << juce::String (player.feelBright.load()) << " "
        << juce::String (player.feelSparse.load()) << " " << juce::String (player.feelPunch.load()) << " "
        << (player.autoMix.load() ? "1" : "0");
    return key;
}

void SkyvendaleProcessor::startMaster (int preset)
{
    if (preset < 0)
    {
        masterPreset = -1;
        const juce::SpinLock::ScopedLockType hold (masterLock);
        masterText.clear();
        return;
    }

    bool open = false;
    song.withLock ([&open] (SongJob::EditArgs&, SongJob::Status& status) { open = status.songOpen; });
    if (!open || masterBusy.exchange (true))
        return; // a master is being made: this choice is ignored

    ++jobs;
    const bool launched = juce::Thread::launch (
        [this, preset]
        {
            masterNow (preset);
            masterBusy = false;
            --jobs; // last: the destructor may go ahead from here
        });
    if (!launched)
    {
        masterBusy = false;
        --jobs;
    }
}

void SkyvendaleProcessor::masterNow (int preset)
{
    const auto& presets = sv::masterPresets();
    if (preset < 0 || preset >= (int) presets.size())
        return;
    const auto status = song.getStatus();
    if (!status.songOpen)
        return;
    const auto& chosen = presets[(size_t) preset];
    const auto folder = song.songFolder();
    const auto key = masterKeyNow (preset);

    auto mix = sv::plugin::offline::mixDown (*this, status);
    if (mix.getNumSamples() == 0)
        return;
    masterBusOffline (mix, status.song.bpm);

    MasterReading reading;
    reading.mixdownSamples = mix.getNumSamples();
    auto fit = sv::song::fitMaster (mix, chosen);
    mix = {};
    const auto file = folder.getChildFile (sv::song::masterFileName (status.song.title, chosen.name));
    reading.written = sv::song::writeMaster (file, fit.master);
    reading.thresholdDb = fit.thresholdDb;
    reading.gainDb = fit.gainDb;
    reading.lufs = fit.lufs;
    reading.peakDb = fit.peakDb;
    reading.trials = std::move (fit.trials);
    auto text = reading.written ? sv::song::masterReport (chosen.name, fit.lufs, fit.peakDb) : juce::String (unsavedMaster);

    masterThresholdDb = fit.thresholdDb;
    masterGainDb = fit.gainDb;
    masterPreset = preset;
    {
        const juce::SpinLock::ScopedLockType hold (masterLock);
        // A master that could not be saved leaves the last good file and its key alone.
        if (reading.written)
        {
            masterFile = file;
            masterKey = key;
        }
        std::swap (masterText, text);
        std::swap (masterReading, reading);
    }
    // the replaced text and trials are freed here, outside the lock
}

void SkyvendaleProcessor::masterBusOffline (juce::AudioBuffer<float>& buffer, double tempo)
{
    sv::song::MasterBus bus;
    {
        const juce::SpinLock::ScopedLockType hold (masterChainLock);
        bus.chain = masterChain;
    }
    bus.gainDb = masterMix.gain.load();
    bus.pan = masterMix.pan.load();
    bus.bypass = masterChainOff.load();
    sv::song::runMasterBus (buffer, bus, tempo);
}

juce::File SkyvendaleProcessor::masteredFile()
{
    const int preset = masterPreset.load();
    if (preset < 0)
        return {};

    auto matching = [this, preset]
    {
        const auto key = masterKeyNow (preset);
        const juce::SpinLock::ScopedLockType hold (masterLock);
        return masterKey == key && masterFile.existsAsFile() ? masterFile : juce::File();
    };
    if (auto file = matching(); file != juce::File())
        return file;

    while (masterBusy.exchange (true))
        juce::Thread::sleep (busyPollMs);
    // A master made for the same settings while this call waited is not made twice.
    auto file = matching();
    if (file == juce::File())
    {
        masterNow (preset);
        file = matching(); // empty when the master could not be made or saved: never an older one
    }
    masterBusy = false;
    return file;
}
