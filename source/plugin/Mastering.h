#pragma once

// The master bus and the offline renders: the master chain with its gain and pan (and the host's
// track chains waiting for their commit), the output stage the audio callback runs last (the chain,
// then a master preset's stage or the output limiter), the one-off master worker and the files the
// studio hands out (the master, the mix as it sounds now, a printed track, sections for the voice
// helper). The audio side only tries the chain's lock and reads the published atomics; the master's
// key, text and file sit behind a lock shared with the master worker.

#include "audio/chain/Master.h"
#include "audio/chain/VocalProcessor.h"
#include "audio/dsp/Limiter.h"
#include "audio/studio/StudioPlayer.h"
#include "song/model/Song.h"
#include "song/render/OfflineMaster.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class SkyvendaleProcessor;

namespace sv::plugin
{
class Mastering
{
public:
    /** What the last master measured. */
    struct Reading
    {
        float thresholdDb = -18.0f, gainDb = 0.0f, lufs = -70.0f, peakDb = -100.0f;
        std::vector<sv::song::MasterTrial> trials;
        std::int64_t mixdownSamples = 0;
        bool written = false;
    };

    /** The last master as the worker published it: its reading and report, and the key and file of
        the last one saved. */
    struct Result
    {
        Reading reading;
        juce::String text, key;
        juce::File file;
    };

    /** The output's peaks since they were last taken. */
    struct Peaks
    {
        float left = 0.0f, right = 0.0f;
    };

    static constexpr int numTracks = sv::StudioPlayer::numSlots;

    explicit Mastering (SkyvendaleProcessor& owner);

    //==============================================================================================
    // The master bus.

    /** The master's mix row: gain and pan (and the effect amounts the racks read). Any thread. */
    sv::StudioPlayer::Mix& bus() noexcept { return masterMix; }
    const sv::StudioPlayer::Mix& bus() const noexcept { return masterMix; }

    /** Whether the master chain is bypassed. Any thread. */
    bool chainBypassed() const noexcept { return masterChainOff.load(); }
    void bypassChain (bool off) noexcept { masterChainOff.store (off); }

    /** A copy of the master chain. Message or worker thread. */
    sv::song::VocalChain chain() const;

    /** Stores chain as the master chain and hands it to the audio callback. Message thread. */
    void setChain (const sv::song::VocalChain& chain);

    /** The chain a host change set on track (0-15) while its commit to the song waits. Message thread. */
    const std::optional<sv::song::VocalChain>& heldTrackChain (int track) const { return trackChains[(size_t) track]; }
    void holdTrackChain (int track, const sv::song::VocalChain& chain)
    {
        trackChains[(size_t) track] = chain;
        panelHeld[(size_t) track] = false;
    }
    void dropTrackChain (int track)
    {
        trackChains[(size_t) track].reset();
        panelHeld[(size_t) track] = false;
    }
    /** A chain the vocal chain panel holds on track until its own store: the housekeeping leaves it. Message thread. */
    void holdPanelChain (int track, const sv::song::VocalChain& chain)
    {
        trackChains[(size_t) track] = chain;
        panelHeld[(size_t) track] = true;
    }
    bool panelHoldsChain (int track) const { return panelHeld[(size_t) track]; }

    /** Track's chain as it plays: the held one, else the open song's. Message thread. */
    sv::song::VocalChain trackChain (int track) const;

    /** The chain as the plug-in state stores it: "on", "mods", "vals" and "limit", the song file's
        form without the analysis text. Any thread. */
    static juce::var chainToVar (const sv::song::VocalChain& chain);

    /** The master chain a stored chain text describes; text that is not a JSON object gives the
        default master chain. Any thread. */
    static sv::song::VocalChain chainFromText (const juce::String& text);

    /** The chain record's defaults, switched on, every module off and the limiter on. Any thread. */
    static sv::song::VocalChain defaultChain();

    //==============================================================================================
    // Masters.

    /** The preset the last master was made for (0-4), -1 while mastering is off. Any thread. */
    int preset() const noexcept { return masterPreset.load(); }

    /** Sets the preset whose stage the callback runs, without mastering: -1 for a new song, any
        preset for tools. Any thread. */
    void setPreset (int preset) noexcept { masterPreset.store (preset); }

    /** Whether the master stage is heard ("after") instead of the output limiter. Any thread. */
    bool isOn() const noexcept { return masterOn.load(); }
    void setOn (bool on) noexcept { masterOn.store (on); }

    /** Whether a master is being made. Any thread. */
    bool isBusy() const noexcept { return masterBusy.load(); }

    /** The master stage's gain and threshold as the last master fitted them. Any thread. */
    float stageGainDb() const noexcept { return masterGainDb.load(); }
    float stageThresholdDb() const noexcept { return masterThresholdDb.load(); }

    /** The last master's report line; empty while none or while mastering is off. Message thread. */
    juce::String report() const;

    /** A copy of what the last master published. Message thread. */
    Result lastMaster() const;

    /** The settings a master or mix bounce was made with: preset, song version and folder, the 16
        track mixes, the master bus, pump and feel. Any thread. */
    juce::String keyNow (int preset);

    /** Masters the open song for preset 0-4 on a worker; below 0 switches mastering off. False, with
        nothing started, when no song is open or a master is being made. Message thread. */
    bool start (int preset);

    /** Mixes the song down, fits the master stage, writes the master file and publishes the result.
        Worker thread. */
    void masterNow (int preset);

    /** The master chain, gain and pan over a stereo buffer at 48 kHz, in place. Worker thread. */
    void runBusOffline (juce::AudioBuffer<float>& buffer, double tempo);

    /** The master for the current settings, mastering again first when they changed; empty while
        mastering is off. Blocks while it masters; not the message thread. */
    juce::File masteredFile();

    //==============================================================================================
    // The other offline renders (MasteringBounce.cpp).

    /** The current mix as "<title> - mix (now).wav", reused while nothing changed; the song's rendered
        full mix when nothing could be rendered or written, empty without a song. Blocks; any thread. */
    juce::File mixNowFile();

    /** The key the last mix-now file was written for. Any thread. */
    juce::String mixNowKey() const;

    /** The file to drag out for track: its stem, or a print with its effects. Blocks; any thread. */
    juce::File fileToDrag (int track);

    /** Sections first to first + count - 1 with a bar of pre-roll, normalised, in the song's "voice"
        folder; empty on failure. Worker thread. */
    juce::File renderSectionForVoice (int first, int count);

    //==============================================================================================
    // The output stage.

    /** The song's playback make-up gain the output limiter applies. Any thread. */
    float playbackMakeupDb() const noexcept { return limiterGainDb.load(); }
    void setPlaybackMakeupDb (float db) noexcept { limiterGainDb.store (db); }

    /** Prepares the chain, the output limiter and the presets' stages. Message thread. */
    void prepare (double sampleRate);

    /** The master chain, the master gain and pan, then the preset's stage or the output limiter, in
        place. Audio thread. */
    void process (float* left, float* right, int n, double tempo) noexcept;

    /** Raises the output meters to the block's peaks. Audio thread. */
    void meterOutput (const float* left, const float* right, int n) noexcept;

    /** The output's peaks since the last call, which starts them again from 0. Message thread. */
    Peaks takeOutputPeaks() noexcept { return { outPeakL.exchange (0.0f), outPeakR.exchange (0.0f) }; }

private:
    friend struct MasteringTestPeer;

    SkyvendaleProcessor& processor;

    sv::StudioPlayer::Mix masterMix;
    std::atomic<bool> masterChainOff{ false };
    std::array<std::optional<sv::song::VocalChain>, numTracks> trackChains;
    std::array<bool, numTracks> panelHeld{}; // trackChains a panel stores itself, after a pause
    mutable juce::SpinLock masterChainLock;  // the audio side only tries it
    sv::song::VocalChain masterChain;
    sv::chain::Params masterChainParams; // masterChain converted by its writer, so the audio side only copies
    int masterChainChanges = 0;
    sv::chain::Processor masterProcessor;
    sv::chain::Params masterAudioChain; // the audio thread's copy of masterChain
    int masterAudioChanges = -1;        // the change count it was taken at
    int masterStagesReady = 0;          // stages of masters that prepare prepared
    sv::Limiter limiter;

    juce::File mixFile;
    juce::String mixKey;
    mutable juce::CriticalSection mixLock;
    std::mutex printLock; // one print at a time

    juce::String masterKey;
    std::atomic<int> masterPreset{ -1 };
    std::atomic<bool> masterOn{ false }, masterBusy{ false };
    std::atomic<float> masterGainDb{ 0.0f }, masterThresholdDb{ -18.0f };
    mutable juce::SpinLock masterLock; // shared with the master worker, never with the audio thread
    juce::String masterText;
    juce::File masterFile;
    Reading masterReading;
    std::array<sv::Master, 8> masters;

    std::atomic<float> outPeakL{ 0.0f }, outPeakR{ 0.0f };
    std::atomic<float> limiterGainDb{ 0.0f };
};
} // namespace sv::plugin
