#pragma once

// The one audio processor every build loads (VST3, CLAP and the standalone application). It owns
// every engine, player, effect stage and long-lived worker as a plain member, in the order below;
// the constructor builds them in that order and the destructor takes them down in reverse, so each
// member may rely on those above it. Pages and later parts of the processor reach members by name.
//
// Threads: the host or standalone shell runs the constructor, destructor, timers and prepareToPlay
// on the message thread; processBlock runs on the audio thread. What the two share is an atomic,
// data behind a spin lock the audio side only tries, or a one-writer one-reader ring.

#include "audio/chain/Master.h"
#include "audio/chain/VocalProcessor.h"
#include "audio/dsp/Limiter.h"
#include "audio/engine/Engine.h"
#include "audio/engine/EngineTypes.h"
#include "audio/engine/SourceSound.h"
#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"
#include "audio/grains/GrainSynth.h"
#include "audio/instruments/LiveDrums.h"
#include "audio/instruments/SampleFx.h"
#include "audio/instruments/Sampler.h"
#include "audio/studio/StudioPlayer.h"
#include "base/Weather.h"
#include "plugin/AutomationSync.h"
#include "plugin/DawHandOff.h"
#include "plugin/Housekeeping.h"
#include "plugin/Previews.h"
#include "plugin/SongTransport.h"
#include "plugin/Sounds.h"
#include "plugin/SpscRing.h"
#include "plugin/TakeWriter.h"
#include "plugin/Takes.h"
#include "services/VoiceClient.h"
#include "services/WeatherService.h"
#include "song/model/Song.h"
#include "song/render/OfflineMaster.h"
#include "song/work/SongJobWork.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SkyvendaleProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    using SongJob = sv::song::SongJob;

    using TakeNote = sv::plugin::Takes::TakeNote;
    using TakeEvent = sv::plugin::Takes::TakeEvent;

    /** A key typed on the computer keyboard. */
    struct KeyPress
    {
        int note = 0;
        bool on = false;
    };

    /** A drum or chop pad hit kept for the pad editors. */
    struct PadHit
    {
        int pad = 0;
        float velocity = 0.0f;
        double beat = 0.0;
        bool playing = false;
    };

    using DrawnMerge = sv::plugin::Takes::DrawnMerge;

    using GuideNote = sv::plugin::Previews::GuideNote;

    using RecNote = sv::plugin::DawHandOff::RecNote;

    /** The editor's copy of the weather place and live reading. */
    struct SkyStatus
    {
        juce::String city, country, placeLabel;
        bool live = false;           // the "live" parameter is on
        bool hasLiveWeather = false; // a live reading has arrived
        bool busy = false;           // the weather client is looking something up
        double latitude = 0.0, longitude = 0.0;
        std::int64_t timeMs = 0; // when the live reading was taken, ms since 1970
    };

    static constexpr int keyRingSlots = 256;
    static constexpr int minBlockBuffer = 4096; // every per-block buffer holds at least this many samples
    static constexpr double tailSeconds = 8.0;
    static constexpr int maxPadHits = 512;

    SkyvendaleProcessor();
    ~SkyvendaleProcessor() override;

    //==============================================================================================
    // The overrides, in the order the framework's tables hold them.

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback() override;

    //==============================================================================================

    /** The processor's 39 parameters, then the host-automation groups. Message thread. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The weather the manual-weather parameters describe. Any thread. */
    sv::Weather getManualWeather() const;

    /** Keeps a pad hit for the pad editors, at the song position plus sampleOffset samples of this
        block; dropped when maxPadHits wait. Audio or message thread. */
    void notePadHit (int pad, float velocity, int sampleOffset);

    /** The pad hits kept so far; a reserved empty list takes their place. Message thread. */
    std::vector<PadHit> takePadHits();

    /** Plays note on track's instrument from the note grid: through the track synth when it holds
        that track, else as a drum-pad audition; seconds above 0 ends it after that long. Message thread. */
    void trackNote (int track, int note, float velocity, double seconds);

    /** Asks the song job to rebuild the library index from the known sample folders; returns once
        the request is stored. Message thread. */
    void rescanLibrary();

    /** Places an audio file in the open song at bar (from 0): into track when it is one of the
        song's tracks, else as a new track; the work runs on a worker. Message thread. */
    void placeAudio (const juce::File& file, int track, int bar);

    /** The drum-pad note a MIDI note plays on the drum pad panel. Any thread. */
    static int drumNoteFor (int note) noexcept;

    /** The chain as the plug-in state stores it: "on", "mods", "vals" and "limit", the song file's
        form without the analysis text. Any thread. */
    static juce::var chainToVar (const sv::song::VocalChain& chain);

    /** The master chain a stored chain text describes; text that is not a JSON object gives the
        default master chain. Any thread. */
    static sv::song::VocalChain masterChainFromText (const juce::String& text);

    /** The chain record's defaults, switched on, every module off and the limiter on. Any thread. */
    static sv::song::VocalChain defaultMasterChain();

    /** Stores chain as the master chain and hands it to the audio callback. Message thread. */
    void setMasterChain (const sv::song::VocalChain& chain);

    /** What the last master measured (under masterLock). */
    struct MasterReading
    {
        float thresholdDb = -18.0f, gainDb = 0.0f, lufs = -70.0f, peakDb = -100.0f;
        std::vector<sv::song::MasterTrial> trials;
        std::int64_t mixdownSamples = 0;
        bool written = false;
    };

    /** The settings a master or mix bounce was made with: preset, song version and folder, the 16
        track mixes, the master bus, pump and feel. Any thread. */
    juce::String masterKeyNow (int preset);
    /** Masters the open song for preset 0-4 on a worker (ignored while one runs); below 0 switches
        mastering off. Message thread. */
    void startMaster (int preset);
    /** Mixes the song down, fits the master stage, writes the master file and publishes the result.
        Worker thread. */
    void masterNow (int preset);
    /** The master chain, gain and pan over a stereo buffer at 48 kHz, in place. Worker thread. */
    void masterBusOffline (juce::AudioBuffer<float>& buffer, double tempo);
    /** The master for the current settings, mastering again first when they changed; empty while
        mastering is off. Blocks while it masters; not the message thread. */
    juce::File masteredFile();
    /** The current mix as "<title> - mix (now).wav", reused while nothing changed; the song's rendered
        full mix when nothing could be rendered or written, empty without a song. Blocks; any thread. */
    juce::File mixNowFile();
    /** The file to drag out for track: its stem, or a print with its effects. Blocks; any thread. */
    juce::File fileToDrag (int track);
    /** Sections first to first + count - 1 with a bar of pre-roll, normalised, in the song's "voice"
        folder; empty on failure. Worker thread. */
    juce::File renderSectionForVoice (int first, int count);

    /** A copy of the weather place and reading for display. Message thread. */
    SkyStatus skyStatus();

    /** 32-bit FNV-1a over the text's code points. */
    static int placeSeedOf (const juce::String& text);

    /** The bus set for the build kind this process was loaded as, read from the environment now. */
    static BusesProperties busesFor (juce::AudioProcessor::WrapperType kind);

    //==============================================================================================
    // Members, in declaration order.

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> theme{ 0 };
    sv::Engine engine;
    sv::plugin::Sounds sounds{ *this };
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::array<std::vector<float>, 4> scratch;
    std::atomic<int> jobs{ 0 };
    LiveDrums drumPads;
    LiveDrums chopPads;
    std::atomic<int> chopTrack{ -1 };
    juce::SpinLock padHitLock;
    std::vector<PadHit> padHits;
    std::atomic<int> padTrack{ -1 };
    sv::plugin::SpscRing<KeyPress, keyRingSlots> keyRing;
    std::atomic<bool> soundPageShown{ false };
    std::atomic<bool> padPanelOn{ false };
    std::atomic<unsigned> padPanelTime{ 0 };
    sv::voice::Client voice;
    static constexpr std::int64_t keysIdleCap = std::int64_t (1) << 40;
    std::int64_t keysIdle = keysIdleCap; // no key played yet counts as long idle
    std::mutex printLock;
    sv::song::SongJobWork songWork; // the job's disk and library work, as svtool's writer builds it
    SongJob song;
    sv::plugin::SongTransport songTransport; // built right after the song job, which it starts
    sv::StudioPlayer player;
    sv::StudioPlayer::Mix masterMix;
    std::atomic<bool> masterChainOff{ false };
    std::array<std::optional<sv::song::VocalChain>, 16> trackChains;
    juce::SpinLock masterChainLock;
    sv::song::VocalChain masterChain;
    int masterChainChanges = 0;
    sv::chain::Processor masterProcessor;
    sv::chain::Params masterAudioChain; // the audio thread's copy of masterChain
    int masterAudioChanges = -1;        // the change count it was taken at
    int masterStagesReady = 0;          // stages of masters that prepareToPlay prepared
    sv::SampleFx previewFx;
    sv::Limiter limiter;
    juce::File mixFile;
    juce::String mixKey;
    juce::CriticalSection mixLock;
    juce::String masterKey;
    std::atomic<int> masterPreset{ -1 };
    std::atomic<bool> masterOn{ false }, masterBusy{ false };
    std::atomic<float> masterGainDb{ 0.0f }, masterThresholdDb{ -18.0f };
    juce::SpinLock masterLock;
    juce::String masterText;
    juce::File masterFile;
    MasterReading masterReading;
    std::array<sv::Master, 8> masters;
    std::atomic<float> outPeakL{ 0.0f }, outPeakR{ 0.0f };
    std::atomic<float> limiterGainDb{ 0.0f };
    const WrapperType loadedAs = juce::PluginHostType::getPluginLoadedAs(); // the build kind, as the buses were chosen
    std::array<std::vector<float>, 6> blockBuffers;
    sv::plugin::Previews previews;
    juce::String promptText;
    bool promptIsSuggestion = false;
    std::function<void (const juce::String&)> onMessage;
    sv::plugin::Takes takes{ *this };
    sv::WeatherService weather;
    juce::String city{ "Tokyo" }, country{ "Japan" }, placeLabel;
    double latitude = 35.6895, longitude = 139.6917;
    struct WeatherSlot
    {
        sv::Weather weather;
        bool valid = false;
        std::int64_t timeMs = 0; // milliseconds since 1970
    } weatherSlot;
    juce::SpinLock placeLock;
    std::atomic<int> placeSeed; // the timer writes it under placeLock, the block compares it outside
    std::bitset<128> heldKeys;
    std::vector<sv::KeyEvent> liveNotes;
    std::atomic<int> currentProgram{ 0 };
    sv::MidiOut midiOut;
    sv::plugin::DawHandOff handOff{ *this };
    sv::plugin::Housekeeping housekeeping{ *this };
    sv::automation::Sync automation{ *this };

    //==============================================================================================

    /** Work-buffer length for a block size: the block, at least minBlockBuffer. */
    static int bufferLengthFor (int blockSize) noexcept { return blockSize > minBlockBuffer ? blockSize : minBlockBuffer; }

    /** The sample rate of the last prepareToPlay (0 before it). Any thread. */
    double preparedRate() const noexcept { return preparedSampleRate.load(); }

    /** The ids of the processor's own parameters, in layout order. Any thread. */
    static const juce::StringArray& ownParameterIds();
    static constexpr int numOwnParameters = 39;

private:
    /** An own parameter's current value, by its place in the layout (0-based), without a look-up. */
    float own (int index) const noexcept { return ownValues[(size_t) index]->load (std::memory_order_relaxed); }

    /** The sound page's effect knobs as sample-effect settings at a tempo (ProcessorSampler.cpp). */
    sv::SampleFxSettings soundPageFx (double bpm) const noexcept;

    std::atomic<double> preparedSampleRate{ 0.0 };
    std::array<std::atomic<float>*, numOwnParameters> ownValues{};

    // The audio callback's stages (ProcessorBlock.cpp, ProcessorSong.cpp). Audio thread.
    using Playback = sv::plugin::SongTransport::Playback;
    sv::TransportInfo readHost (int n) noexcept;
    Playback decidePlayback (sv::TransportInfo& transport) noexcept;
    void takeWeather() noexcept;
    void runLiveEngine (float* left, float* right, int n, const sv::TransportInfo& transport) noexcept;
    /** Plays the song's block; true when the audition loop played the pads in it. */
    bool playSong (float* left, float* right, int n, Playback playback, const sv::TransportInfo& transport) noexcept;
    void runMasterStage (float* left, float* right, int n, double tempo) noexcept;
    sv::grains::Transport grainsTransport (Playback playback, const sv::TransportInfo& transport) const noexcept;
    void runPads (float* left, float* right, int n, const sv::TransportInfo& transport, bool auditionLoopPlayed) noexcept;

    // The audition loop (ProcessorTransport.cpp). Audio thread.
    bool startAuditionLoop (int n, double fromBeat, double toBeat) noexcept;
    void playAuditionLoop (float* left, float* right, int n, int track, double fromBeat, double toBeat) noexcept;

    // MIDI input and the sampler (ProcessorMidi.cpp, ProcessorSampler.cpp). Audio thread.
    struct MidiRoute
    {
        bool chordMode = false;
        bool padPanel = false;
    };
    void routeMidi (const juce::MidiBuffer& midi, int n) noexcept;
    void routeKeyboard (const MidiRoute& route) noexcept;
    void routeEvent (const juce::uint8* data, int size, int p, const MidiRoute& route) noexcept;
    void routeToLiveInstrument (int kind, int note, float velocity, int p, bool chordMode) noexcept;
    void giveEngineKeys (sv::TransportInfo& transport) noexcept;
    void runSampler (float* left, float* right, int n, const sv::TransportInfo& transport) noexcept;
    // The housekeeping tick's own steps (ProcessorWeather.cpp). Message thread.
    void checkLibrary();
    void takeLiveWeather();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleProcessor)
};

namespace sv::fx
{
/** Whether effect id is active on track (0-15) or the master (1000): a chain module when the chain
    and the module are on, else one of the six mix effects when its amount is not about 0. Message thread. */
bool isOn (SkyvendaleProcessor& processor, int track, const juce::String& id);
} // namespace sv::fx
