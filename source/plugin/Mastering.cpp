// The master bus and mastering the open song: the chain's hand-over to the audio callback, the
// output stage, the settings key a master is made with, the one-off master worker, the offline
// master bus, and the master file the mix drag hands out. The audio callback only tries the chain's
// lock and reads the published atomics; the key, text and file sit behind masterLock.

#include "plugin/Mastering.h"

#include "plugin/OfflineSong.h"
#include "plugin/ProcessorBlockParts.h"

#include "song/render/ChainParams.h"
#include "song/render/OfflineMaster.h"

#include <cmath>

namespace
{
constexpr int busyPollMs = 50;
const char* const unsavedMaster = "Couldn't save the master";

constexpr float outputCeilingDb = -1.0f;
constexpr int masterStagesInUse = 5; // one per master preset; stages 5 to 7 stay unprepared

juce::String switchText (bool on)
{
    return on ? "1.000" : "0.000";
}
} // namespace

namespace sv::plugin
{
using namespace sv::plugin::block;

Mastering::Mastering (SkyvendaleProcessor& owner) : processor (owner) {}

sv::song::VocalChain Mastering::chain() const
{
    const juce::SpinLock::ScopedLockType hold (masterChainLock);
    return masterChain;
}

void Mastering::setChain (const sv::song::VocalChain& chain)
{
    // Converted here, off the audio thread; under the lock only copies (the analysis text is shared),
    // and the audio callback copies the settings when it sees the counter move.
    const auto params = sv::song::paramsFrom (chain);
    auto replaced = chain;
    {
        const juce::SpinLock::ScopedLockType hold (masterChainLock);
        std::swap (masterChain, replaced);
        masterChainParams = params;
        ++masterChainChanges;
    }
    // the replaced chain's text is released here, outside the lock
}

sv::song::VocalChain Mastering::trackChain (int track) const
{
    if (const auto& held = trackChains[(size_t) track])
        return *held;
    return processor.song.vocalChainOf (track);
}

juce::String Mastering::report() const
{
    const juce::SpinLock::ScopedLockType hold (masterLock);
    return masterText;
}

Mastering::Result Mastering::lastMaster() const
{
    const juce::SpinLock::ScopedLockType hold (masterLock);
    return { masterReading, masterText, masterKey, masterFile };
}

void Mastering::prepare (double sampleRate)
{
    masterProcessor.prepare (sampleRate);
    limiter.prepare (sampleRate, outputCeilingDb);
    const auto& presets = sv::masterPresets();
    int stages = 0;
    for (; stages < masterStagesInUse && stages < (int) presets.size(); ++stages)
        masters[(size_t) stages].prepare (sampleRate, presets[(size_t) stages].ceilingDb, masters[(size_t) stages].threshold);
    masterStagesReady = stages;
}

void Mastering::process (float* left, float* right, int n, double tempo) noexcept
{
    {
        const juce::SpinLock::ScopedTryLockType hold (masterChainLock);
        if (hold.isLocked() && masterChainChanges != masterAudioChanges)
        {
            masterAudioChain = masterChainParams;
            masterAudioChanges = masterChainChanges;
        }
    }
    if (!masterChainOff.load() && masterAudioChain.on)
    {
        masterProcessor.processChain (left, right, n, masterAudioChain, tempo > 0.0 ? tempo : 120.0);
        if (n > 0 && masterAudioChain.limitOn && masterProcessor.isPrepared())
            masterProcessor.limit (left, right, n, masterAudioChain);
        else
            masterProcessor.limitMeter = 0.0f;
    }

    const float g = gainOf (masterMix.gain.load());
    const float p = masterMix.pan.load();
    if (!(std::abs (g - 1.0f) < 0.0001f && std::abs (p) < 0.001f))
    {
        const float gl = g * (p > 0.0f ? 1.0f - p : 1.0f), gr = g * (p < 0.0f ? 1.0f + p : 1.0f);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gl;
            right[i] *= gr;
        }
    }

    // A preset whose stage was never prepared falls back to the output limiter.
    const int preset = masterPreset.load();
    if (preset >= 0 && preset < masterStagesReady && masterOn.load())
    {
        auto& stage = masters[(size_t) preset];
        stage.threshold = masterThresholdDb.load();
        stage.process (left, right, n, masterGainDb.load());
    }
    else
    {
        limiter.process (left, right, n, limiterGainDb.load());
    }
}

void Mastering::meterOutput (const float* left, const float* right, int n) noexcept
{
    raiseTo (outPeakL, peakOf (left, n));
    raiseTo (outPeakR, peakOf (right, n));
}

juce::String Mastering::keyNow (int preset)
{
    int version = 0;
    processor.song.withLock ([&version] (sv::song::SongJob::EditArgs&, sv::song::SongJob::Status& status)
                             { version = status.songVersion; });

    juce::String key;
    key << preset << "|" << version << "|" << processor.song.songFolder().getFullPathName();
    for (const auto& m : processor.player.mixes)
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
    key << "|pump " << juce::String (processor.player.pump.load()) << "|feel " << juce::String (processor.player.feelBright.load()) << " "
        << juce::String (processor.player.feelSparse.load()) << " " << juce::String (processor.player.feelPunch.load()) << " "
        << (processor.player.autoMix.load() ? "1" : "0");
    return key;
}

bool Mastering::start (int preset)
{
    if (preset < 0)
    {
        masterPreset = -1;
        const juce::SpinLock::ScopedLockType hold (masterLock);
        masterText.clear();
        return true;
    }

    bool open = false;
    processor.song.withLock ([&open] (sv::song::SongJob::EditArgs&, sv::song::SongJob::Status& status) { open = status.songOpen; });
    if (!open || masterBusy.exchange (true))
        return false; // a master is being made: this choice is ignored

    ++processor.jobs;
    const bool launched = juce::Thread::launch (
        [this, preset]
        {
            masterNow (preset);
            masterBusy = false;
            --processor.jobs; // last: the destructor may go ahead from here
        });
    if (!launched)
    {
        masterBusy = false;
        --processor.jobs;
    }
    return true;
}

void Mastering::masterNow (int preset)
{
    const auto& presets = sv::masterPresets();
    if (preset < 0 || preset >= (int) presets.size())
        return;
    const auto status = processor.song.getStatus();
    if (!status.songOpen)
        return;
    const auto& chosen = presets[(size_t) preset];
    const auto folder = processor.song.songFolder();
    const auto key = keyNow (preset);

    auto mix = sv::plugin::offline::mixDown (processor, status);
    if (mix.getNumSamples() == 0)
        return;
    runBusOffline (mix, status.song.bpm);

    Reading reading;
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

void Mastering::runBusOffline (juce::AudioBuffer<float>& buffer, double tempo)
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

juce::File Mastering::masteredFile()
{
    const int preset = masterPreset.load();
    if (preset < 0)
        return {};

    auto matching = [this, preset]
    {
        const auto key = keyNow (preset);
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
} // namespace sv::plugin
