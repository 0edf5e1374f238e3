#pragma once

// The host-automation mirror: 560 parameters that let a host automate the program's inner state (the
// GRAINS page's settings, every track's and the master's volume, pan, mix effects and chain knobs),
// kept in step with that state both ways. Host moves of grains, volume, pan and mix effects reach the
// sound from the audio thread at the next block; a 33 ms message-thread step takes chain-knob moves,
// writes a changed track chain into the song 700 ms after its last change, and pushes the user's own
// edits to the host inside change gestures. Each slot remembers the last value seen on each side,
// which is what keeps the two directions from feeding each other.

#include "audio/grains/GrainSettings.h"
#include "song/model/Song.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

class SkyvendaleProcessor;

namespace sv::automation
{
constexpr int numGrainParams = 22;
constexpr int masterTrack = 16; // the slot track of the master's group
constexpr int numTracks = 16;

/** Appends the grains, Master and Track 1 .. Track 16 groups to layout. Message thread. */
void addParams (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** The id prefix of a track's group: "t1_" .. "t16_" for 0-15, "m_" for the master (16). Any thread. */
juce::String trackPrefix (int track);

/** The grain parameter ids in index order ("g_rate" .. "g_highcuton"). Any thread. */
const std::array<const char*, numGrainParams>& grainIds();

/** Writes one grain parameter's value (its own units) into settings: linked knobs into every chop
    row, the trim kept 0.01 apart, choices rounded and clamped, switches on when not 0. Allocates
    nothing; any thread that owns settings. */
void grainSet (sv::grains::Settings& settings, int index, float value) noexcept;

class Sync : private juce::Timer
{
public:
    static constexpr int intervalMs = 33;
    static constexpr double commitDelayMs = 700.0; // a host-changed track chain waits this long after its last change

    enum class Kind
    {
        grains = 0,
        volume = 1,
        pan = 2,
        mixEffect = 3,
        chainKnob = 4
    };

    struct Slot
    {
        juce::RangedAudioParameter* param = nullptr;
        Kind kind = Kind::grains;
        int track = 0;         // 0-15, 16 the master; 0 for grains
        int index = 0;         // grains: parameter index; mixEffect: mix effect; chainKnob: chain effect
        int knob = 0;          // chainKnob: the knob of its effect
        float lastHost = 0.0f; // normalised; the sync step's
        float lastRead = 0.0f; // the internal value in the parameter's units; the sync step's
        bool primed = false;
        float lastAudio = 0.0f; // normalised; the audio pass's
    };

    /** Built last of the processor's members: looks up every mirrored parameter (a missing id makes
        no slot). Message thread. */
    explicit Sync (SkyvendaleProcessor& owner);
    ~Sync() override;

    /** Starts and stops the 33 ms step. Message thread. */
    void start();
    void stop();

    bool isRunning() const { return isTimerRunning(); }

    /** The block's automation pass: host values that moved reach the audio-side state at once (only
        recorded while holdAudio is set). No allocation, no lock. Audio thread, first in every block. */
    void processAudio() noexcept;

    /** After a state restore: the audio pass holds and the next step takes every value afresh and
        pushes it to the host without gestures. Message thread. */
    void rearm() noexcept;

    /** The sync step: host moves in, internal edits out, grains hand-over, due chain commits. Message thread. */
    void timerCallback() override;

    /** The slot's internal value in its parameter's units. Message thread. */
    float read (const Slot& slot) const;

    /** Applies a host value (in the parameter's units) of a grains, volume, pan or mix-effect slot to
        the audio-side state with stores only. Audio thread (and the sync step). */
    void applyAudio (const Slot& slot, float value) noexcept;

    /** Forgets host-changed track chains not yet written into the song and their deadlines, so a new
        song never takes the last one's. Message thread. */
    void dropPendingChains();

    /** Raised by every step that applied a host change; the pages repaint when it moves. Any thread. */
    std::atomic<int> changeCount{ 0 };

    std::vector<Slot> slots;
    std::vector<int> audioSlots; // positions in slots of the grains, volume, pan and mix-effect slots
    std::atomic<bool> holdAudio{ true };
    std::array<double, numTracks> commitAt{}; // millisecond counter; 0: nothing waits
    bool grainsDirty = false;

    /** Chain writes into the song made per track so far (successful or not). Message thread. */
    std::array<int, numTracks> commits{};

    /** Steps run so far. Message thread. */
    int ticks() const noexcept { return tickCount; }

private:
    using Chains = std::array<std::optional<sv::song::VocalChain>, numTracks + 1>;

    sv::song::VocalChain chainOf (int track) const;
    float readWith (const Slot& slot, Chains& chains) const;
    void writeChain (const Slot& slot, float value, Chains& chains);
    void commitDue();

    SkyvendaleProcessor& processor;
    int tickCount = 0;
};
} // namespace sv::automation
