#pragma once

// The sound page's and the grains page's sounds: the live instrument's own sample ("Your Sample"),
// the sampler's instrument or vocal chops, the grains page's synth and a song track's live sound.
// Files are read and prepared before a lock is taken; the audio side sees a new sound only through
// the engine's user-sample slot, the sampler's swap or the synths' hand-over, and the old one is
// freed off the audio thread. The audio side reads the flags below as atomics and never waits.

#include "audio/engine/EngineTypes.h"
#include "audio/engine/SourceSound.h"
#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"
#include "audio/grains/GrainSynth.h"
#include "audio/instruments/SampleFx.h"
#include "audio/instruments/Sampler.h"
#include "song/library/SamplerInstrumentLoad.h"
#include "song/library/UserSampleLoad.h"
#include "song/library/VocalChopLoad.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class SkyvendaleProcessor;

namespace sv::plugin
{
class Sounds
{
public:
    /** What the sampler plays, as the page shows it and the state stores it. */
    struct SamplerStatus
    {
        bool on = false;
        juce::String name, info;
        juce::StringArray files;
    };

    /** The live instrument's own sample. */
    struct UserSample
    {
        juce::String path, name, info;
    };

    /** The sampler's playing controls, set from the live instrument's knobs each block. */
    struct SamplerKnobs
    {
        float startAmount = 0.0f, detuneCents = 0.0f, octaveGain = 0.0f, releaseSeconds = 0.0f;
    };

    /** Built with the processor; reaches its parameters, engine, song job and drum pads only in calls. */
    explicit Sounds (SkyvendaleProcessor& owner);

    /** Sizes the sample effects and both synths. Message thread, while no block runs. */
    void prepare (double sampleRate, int blockSize);

    //==============================================================================================
    // Loaders. Message thread.

    /** Loads an absolute audio file as the live instrument's own sample ("Your Sample"); an
        unreadable file changes nothing. */
    void loadSample (const juce::File& file);

    /** Loads an audio file and its velocity-layer siblings as the sampler instrument; false, with
        nothing changed, when no layer could be read. */
    bool loadSamplerInstrument (const juce::File& file);

    /** Cuts a vocal into chops on the sampler's keys from C3, tuned to the open song's key first;
        the number of chops (0-24), and 0 changes nothing. */
    int loadVocalChops (const juce::File& file);

    /** Gives the grains page's synth the sound of an audio file, with tempo as its tempo when above
        0; false, with nothing changed, when the file cannot be read. */
    bool loadGrainSound (const juce::File& file, double tempo = 0.0);

    /** Gives the grains page's synth a source read on a worker; false, with nothing changed, for none. */
    bool publishGrainSound (sv::grains::SourcePtr source);

    /** Makes the open song's track playable from the pads and keys: a part with grain settings
        through the track synth, any other through its sample pitched onto notes 12 to 96 in the
        processor's drumPads. Returns at once; a worker counted in the processor's jobs does the
        work, and only the newest call's worker publishes. */
    void loadTrackSound (int track);

    /** Ends a note the piano roll started with Pads::trackNote: a note-off to the track synth when it
        holds track, else the drum pads' voices of pitch released. Message thread. */
    void endTrackNote (int track, int pitch);

    // The loaders' second steps, for callers that read and prepare a file on a worker.

    /** Makes a prepared sample "Your Sample"; nothing changes when it holds no sound. */
    void publishSample (const juce::File& file, sv::song::PreparedSample prepared);

    /** Hands a prepared instrument to the sampler; false, with nothing changed, when it has no layers. */
    bool publishInstrument (sv::song::PreparedInstrument prepared);

    /** Hands prepared chops to the sampler; their number, and 0 changes nothing. */
    int publishChops (sv::song::PreparedChops prepared);

    /** The open song's key that a vocal is tuned to before chopping; none without a song. Any thread. */
    std::optional<sv::song::ChopKey> chopKey();

    /** Hands layers to the sampler (silencing its voices), switches it on and names what it plays. */
    void startSampler (std::vector<sv::Sampler::Layer> layers, const juce::String& name, const juce::String& info,
                       const juce::String& path);

    /** Switches the sampler off: its voices release and its name, info and files are cleared. */
    void samplerOff();

    //==============================================================================================
    // What the pages, the state and the tools read.

    /** Whether the sampler plays. Any thread. */
    bool samplerIsOn() const noexcept { return samplerOn.load(); }

    /** A copy of what the sampler plays. Message thread. */
    SamplerStatus samplerStatus() const;

    /** The sampler's overview and its change count, raised by every new overview. Message thread. */
    std::vector<float> samplerOverview() const;
    int samplerOverviewVersion() const noexcept { return samplerPeaksVersion.load(); }

    /** The sampler's sounding voices, for tools. Message thread. */
    auto samplerVoices() const { return sampler.voicesSnapshot(); }

    /** The user sample's path, name and info. Message thread. */
    UserSample userSample() const { return { samplePath, sampleName, sampleInfo }; }

    /** Copies the user sample's overview into into. Message thread. */
    void copySampleOverview (std::vector<float>& into) const;

    /** The sound the live instrument plays for sound (0-16 the bank, 17 the newest user sound when
        longer than 2048 samples, else bank sound 0); null while the bank is being built. Read from
        the kept user sounds, never the engine's slot, which the audio side owns. Message thread. */
    std::shared_ptr<const sv::SourceSound> liveSound (int sound) const;

    /** How many user sounds are kept alive (the newest three). Message thread. */
    int userSoundCount() const noexcept { return (int) userSounds.size(); }

    /** The grains page's sound file; empty without one. Message thread. */
    juce::String grainSoundPath() const { return grainSource != nullptr ? grainSource->path : juce::String(); }
    bool hasGrainSound() const noexcept { return grainSource != nullptr; }
    /** The grains page's sound itself, shared; null without one. Message thread. */
    sv::grains::SourcePtr grainSound() const { return grainSource; }

    /** The grains page's settings (the synth takes a copy through setSettings). Message thread. */
    sv::grains::Settings& grainSettings() noexcept { return grainKnobs; }
    const sv::grains::Settings& grainSettings() const noexcept { return grainKnobs; }

    /** The grains page's synth and a song track's synth; their own methods say which thread may
        call them. */
    sv::grains::Synth& grainSynth() noexcept { return grains; }
    sv::grains::Synth& trackSynth() noexcept { return trackGrains; }

    /** Whether the grains page shows (its synth then plays the keys). Any thread. */
    void setGrainsPageShown (bool shown) noexcept { grainsPageShown.store (shown); }
    bool grainsPageOn() const noexcept { return grainsPageShown.load(); }

    /** The track whose sound the track synth holds (-1 for none) and whether it holds one. Any thread. */
    int trackSynthTrack() const noexcept { return liveTrack.load(); }
    bool trackSynthLoaded() const noexcept { return liveTrackLoaded.load(); }
    bool trackSynthPlays (int track) const noexcept { return liveTrackLoaded.load() && liveTrack.load() == track; }

    //==============================================================================================
    // The audio side.

    /** Renders the sampler's voices for keys into work[0..1] (cleared first), scales them by level,
        copies them to work[2..3] as the sends and runs the sample effects over all four. Audio thread. */
    void renderSampler (float* const work[4], int n, const SamplerKnobs& knobs, std::span<const sv::KeyEvent> keys, double sampleRate,
                        float level, const sv::SampleFxSettings& fx) noexcept;

private:
    friend struct SoundsTestPeer;

    void setSamplerPeaks (const std::vector<std::shared_ptr<juce::AudioBuffer<float>>>& buffers);

    SkyvendaleProcessor& processor;

    sv::Sampler sampler;
    sv::grains::Synth grains;
    sv::grains::Synth trackGrains;
    std::atomic<bool> liveTrackLoaded{ false };
    std::atomic<int> liveTrack{ -1 };
    std::atomic<bool> grainsPageShown{ false };
    sv::grains::SourcePtr grainSource;
    sv::grains::Settings grainKnobs;
    std::atomic<bool> samplerOn{ false };
    mutable juce::SpinLock samplerLock; // name, info, files and overview; the audio side never takes it
    juce::String samplerName, samplerInfo;
    juce::StringArray samplerFiles;
    std::vector<float> samplerPeaks;
    std::atomic<int> samplerPeaksVersion{ 0 };
    sv::SampleFx sampleFx;
    std::atomic<unsigned> trackSoundCalls{ 0 }; // loadTrackSound's calls: a worker publishes only while its call is the newest
    std::mutex trackSoundLock;                  // held by a worker to check that and publish; never by the audio thread
    juce::String samplePath, sampleName, sampleInfo;
    std::deque<std::shared_ptr<const sv::SourceSound>> userSounds; // the newest three; the engine's slot frees them safely
    std::vector<float> samplePeaks;
    mutable juce::SpinLock samplePeaksLock;
};
} // namespace sv::plugin
