#pragma once

// The one audio processor every build loads (VST3, CLAP and the standalone application). It owns
// every engine, player, effect stage and long-lived worker as a plain member, in the order below;
// the constructor builds them in that order and the destructor takes them down in reverse, so each
// member may rely on those above it. Pages and later parts of the processor reach members by name.
//
// Threads: the host or standalone shell runs the constructor, destructor, timers and prepareToPlay
// on the message thread; processBlock runs on the audio thread. What the two share is an atomic,
// data behind a spin lock the audio side only tries, or a one-writer one-reader ring.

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
#include "plugin/Mastering.h"
#include "plugin/Pads.h"
#include "plugin/Previews.h"
#include "plugin/Sky.h"
#include "plugin/SongTransport.h"
#include "plugin/Sounds.h"
#include "plugin/SpscRing.h"
#include "plugin/TakeWriter.h"
#include "plugin/Takes.h"
#include "services/VoiceClient.h"
#include "song/model/Song.h"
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

namespace sv::plugin
{
struct ProcessorTestPeer;
}

class SkyvendaleProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    using SongJob = sv::song::SongJob;

    using TakeNote = sv::plugin::Takes::TakeNote;
    using TakeEvent = sv::plugin::Takes::TakeEvent;

    using KeyPress = sv::plugin::Pads::KeyPress;
    using PadHit = sv::plugin::Pads::PadHit;

    using DrawnMerge = sv::plugin::Takes::DrawnMerge;

    using GuideNote = sv::plugin::Previews::GuideNote;

    using RecNote = sv::plugin::DawHandOff::RecNote;

    using SkyStatus = sv::plugin::Sky::Status;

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

    /** One whole copy of the weather a write takes: the live reading while "live" is on and one has
        arrived, else the manual weather. Message thread. */
    sv::Weather currentWeather() const;

    /** Asks the song job to rebuild the library index from the known sample folders; returns once
        the request is stored. Message thread. */
    void rescanLibrary();

    /** Places an audio file in the open song at bar (from 0): into track when it is one of the
        song's tracks, else as a new track; the work runs on a worker. Message thread. */
    void placeAudio (const juce::File& file, int track, int bar);

    /** The write page's prompt, kept here so it outlives the editor. Message thread. */
    const juce::String& promptText() const noexcept { return prompt; }
    void setPromptText (const juce::String& text) { prompt = text; }
    /** Whether the last written prompt was the reference's untouched description. Message thread. */
    bool promptIsSuggestion() const noexcept { return promptSuggested; }
    void setPromptIsSuggestion (bool suggestion) noexcept { promptSuggested = suggestion; }

    /** A copy of the weather place and reading for display. Message thread. */
    SkyStatus skyStatus();

    /** 32-bit FNV-1a over the text's code points. */
    static int placeSeedOf (const juce::String& text) { return sv::plugin::Sky::placeSeedOf (text); }

    /** The bus set for the build kind this process was loaded as, read from the environment now. */
    static BusesProperties busesFor (juce::AudioProcessor::WrapperType kind);

    //==============================================================================================
    // Members, in declaration order.

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> theme{ 0 };
    sv::Engine engine;
    sv::plugin::Sounds sounds{ *this };
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::atomic<int> jobs{ 0 };
    sv::plugin::Pads pads{ *this };
    sv::voice::Client voice;
    sv::song::SongJobWork songWork; // the job's disk and library work, as svtool's writer builds it
    SongJob song;
    sv::plugin::SongTransport songTransport; // built right after the song job, which it starts
    sv::StudioPlayer player;
    sv::plugin::Mastering mastering{ *this };
    const WrapperType loadedAs = juce::PluginHostType::getPluginLoadedAs(); // the build kind, as the buses were chosen
    sv::plugin::Previews previews;
    std::function<void (const juce::String&)> onMessage;
    sv::plugin::Takes takes{ *this };
    sv::plugin::Sky sky;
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

private:
    friend struct sv::plugin::ProcessorTestPeer;

    static constexpr int minBlockBuffer = 4096; // every per-block buffer holds at least this many samples
    static constexpr double tailSeconds = 8.0;
    static constexpr int numOwnParameters = 39;

    // The callback's work buffers, sized by prepareToPlay.
    std::array<std::vector<float>, 4> scratch;
    std::array<std::vector<float>, 6> blockBuffers;
    sv::SampleFx previewFx;
    std::atomic<int> currentProgram{ 0 };
    juce::String prompt;
    bool promptSuggested = false;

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
    void giveEngineKeys (sv::TransportInfo& transport) noexcept;
    void runSampler (float* left, float* right, int n, const sv::TransportInfo& transport) noexcept;
    // The housekeeping tick's own step (ProcessorWeather.cpp). Message thread.
    void checkLibrary();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleProcessor)
};

namespace sv::fx
{
/** Whether effect id is active on track (0-15) or the master (1000): a chain module when the chain
    and the module are on, else one of the six mix effects when its amount is not about 0. Message thread. */
bool isOn (SkyvendaleProcessor& processor, int track, const juce::String& id);
} // namespace sv::fx
