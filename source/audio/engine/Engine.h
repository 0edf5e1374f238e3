#pragma once

#include "audio/engine/EngineEffects.h"
#include "audio/engine/EngineTypes.h"
#include "audio/engine/FlashQueue.h"
#include "audio/engine/SourceSound.h"
#include "audio/engine/UserSampleSlot.h"
#include "base/Weather.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace sv
{
/** The weather-driven live instrument: it plays one instrument sound as grain clouds and sample
    shots, lets the weather write chords, melody drops, bass, chimes and thunder on the sixteenth
    grid, plays the user's keys, and reports every note it plays as MIDI.

    Construct (starts the sound bank's worker: not on the audio thread; the engine is silent and
    its keys wait until the bank is built), prepare whenever the rate changes, then process once
    per block. Everything runs on the owner's thread (the audio thread for the
    processor's engine, a render worker for offline engines) except where a method says otherwise. */
class Engine
{
public:
    Engine();
    ~Engine();

    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    /** Sizes every buffer for the rate and silences every voice. Owner thread, never while processing. */
    void prepare (double sampleRate);

    /** Renders numSamples to left and right (overwritten), appends played notes to out and
        advances the schedule. Never allocates, locks or waits. Owner thread. */
    void process (float* left, float* right, int numSamples, const EngineParams& params, const TransportInfo& transport,
                  const HeldKeys& heldKeys, MidiOut& out) noexcept;

    /** The sound a SoundId plays: 17 the user sample (bank sound 0 when none or too short),
        others clamped to the bank, an empty sound while the bank is being built. Owner thread. */
    const SourceSound& sourceFor (SoundId sound) const noexcept;

    /** What the SOUND page shows. Written on the owner thread, read from any thread. */
    struct ShownState
    {
        std::atomic<bool> playing{ false };
        std::atomic<int> step{ 0 };
        std::atomic<int> sound{ 0 };
        std::atomic<int> keyRoot{ 0 };
        std::atomic<int> mode{ 0 };
        std::atomic<int> chordRoot{ 0 };
        std::atomic<int> chordKind{ chordkind::major }; // a chordkind value
        std::atomic<float> bpm{ 80.0f };
    };
    ShownState shownState;

    /** Notes to flash on screen: produced here, drained by the editor's timer. */
    FlashQueue flashes;

    /** The weather to follow, and the identity of its place. Written by the owner between blocks. */
    Weather weather;
    int placeId = 7;

    /** Sets the weather and the smoothed copy that follows it at once, with no glide: offline
        renders start from a fixed weather. Owner thread, between blocks. */
    void setWeatherNow (const Weather& w) noexcept
    {
        weather = w;
        smoothWeather = w;
    }

    /** The cached automatic sound; the owner sets -1 when the place changes. */
    long autoPeriod = -1;

    /** The user's loaded sample (sound 17); the loader publishes into it from any thread. */
    UserSampleSlot userSample;

    /** What a sample shot plays: chord shots fade when the chord changes, bass shots when the bass
        does, drops sound on the drop bus, keys follow the player's key presses. */
    enum class ShotKind
    {
        chord,
        drop,
        bass,
        key
    };

    // Voice records. Plain data: the pools are sized once in the constructor.
    struct Shot
    {
        const float* data = nullptr;
        int length = 0;
        int age = 0;
        int note = 0;
        ShotKind kind = ShotKind::chord;
        double pos = 0.0;
        double step = 1.0;
        float gainL = 0.0f, gainR = 0.0f;
        float env = 1.0f;
        float decay = 1.0f;
        int attack = 48;
        bool active = false;
    };

    struct CloudVoice
    {
        bool active = false;
        int note = 0;
        float velocity = 0.0f;
        float level = 0.0f;
        int stage = 0; // 0 attack, 1 sustain, 2 release or decay
        float attackRate = 0.0f;
        float decay = 0.9999f;
        double nextGrain = 0.0;
        int toneOn = 0;
        float pan = 0.0f;
        double tonePhase = 0.0;
        float toneLevel = 0.0f;
        bool fromKey = false;
    };

    struct Grain
    {
        const float* data = nullptr;
        int length = 0;
        double pos = 0.0;
        double step = 1.0;
        int duration = 0;
        int age = 0;
        float gainL = 0.0f, gainR = 0.0f;
        bool active = false;
    };

    /** A step waiting its time: a strummed chord note to start, or a melody drop's note-off to send. */
    enum class PendingKind
    {
        chordNote,
        dropNoteOff
    };

    struct Pending
    {
        int samplesLeft = 0;
        PendingKind kind = PendingKind::chordNote;
        int note = 0;
        float velocity = 0.0f;
    };

    /** Read-only views for tests and tools. Owner thread. */
    const std::vector<Shot>& shotPool() const noexcept { return shots; }
    const std::vector<CloudVoice>& padVoicePool() const noexcept { return padVoices; }
    const std::vector<int>& currentChord() const noexcept { return heldChord; }
    int currentBassNote() const noexcept { return bassNote; }
    double currentTempo() const noexcept { return tempo; }
    SoundId currentSoundId() const noexcept { return currentSound; }
    const Weather& smoothedWeather() const noexcept { return smoothWeather; }

    // The voice starters, public so that owners and tests can drive single voices. Owner thread.
    void spawnShot (const SourceSound& sound, int note, float gain, float pan, ShotKind kind, float detuneCents) noexcept;
    void startDrop (int note, float velocity, int time, MidiOut& out, float decaySeconds, bool withTone) noexcept;
    void playKey (const KeyEvent& event) noexcept;
    void resolveSound (long bar, int soundParam, int time, MidiOut& out) noexcept;

private:
    static constexpr int chunkSize = EngineEffects::maxChunk;
    static constexpr int pendingCapacity = 256;

    double sampleRate = 48000.0;
    Weather smoothWeather;

    std::vector<Shot> shots;
    SoundId currentSound = 0, autoSound = 0;
    int lastSoundParam = -1;
    bool wasPlaying = false;

    // parameter copies for the voice starters
    float pad = 0.75f, drops = 0.7f, bass = 0.45f, sparkle = 0.3f, texture = 0.35f, position = 0.3f;

    std::vector<Grain> padGrains, dropGrains;
    size_t padGrainsInUse = 0, dropGrainsInUse = 0; // one past the last slot that may be active
    float window[1025]{};
    std::vector<CloudVoice> padVoices, dropVoices;
    std::vector<Pending> pending;

    int bassNote = -1;
    int chordHash = -1;
    std::vector<int> heldChord, melodyPool, chordClasses;
    std::vector<int> nextVoicing, nextMelodyPool, nextChordClasses, candidate;
    int lastMelodyNote = 84;
    int stepRoot = 0, stepMode = 0;
    HeldKeys lastHeldKeys;
    int autoMode = 0;
    bool autoModeValid = false;
    long autoModePeriod = -1;
    long lastStep = -999999;
    double internalPpq = 0.0, tempo = 80.0;

    EngineEffects effects;
    juce::Random rng{ 1234 };

    float padL[chunkSize]{}, padR[chunkSize]{}, dropL[chunkSize]{}, dropR[chunkSize]{};

    std::array<KeyEvent, 256> waitingKeys{}; // keys played before the bank was ready
    int numWaitingKeys = 0;

    const SourceSound* heldUserSample = nullptr;  // what voices read for sound 17
    const SourceSound* olderUserSample = nullptr; // a replaced sample some voices may still read

    float rand() noexcept;
    uint32_t placeTerm() const noexcept;
    EngineParams sanitised (const EngineParams& params) const noexcept;
    void glideWeather (int numSamples) noexcept;
    void takeParamCopies (const EngineParams& params) noexcept;
    void updateUserSample() noexcept;
    bool voicesRead (const SourceSound* sound) const noexcept;
    void silenceVoicesReading (const SourceSound* sound) noexcept;
    void stopSchedule (MidiOut& out) noexcept;

    // the sixteenth-note schedule (EngineSchedule.cpp)
    void scheduleSixteenth (long step, int chunkStart, const EngineParams& params, const HeldKeys& held, MidiOut& out) noexcept;
    void workOutHarmony (long bar, const EngineParams& params, const HeldKeys& held, uint32_t& identity, int& chordRootClass,
                         int& chordKind) noexcept;
    void voiceChord() noexcept;
    void changeChord (int chunkStart, uint32_t identity, int chordRootClass, MidiOut& out) noexcept;
    void playMelody (long step, int chunkStart, MidiOut& out) noexcept;
    void servePending (int chunkStart, int len, MidiOut& out) noexcept;
    void startChordNote (int note, float velocity, int time, MidiOut& out) noexcept;

    // synthesis of the voices (EngineVoices.cpp)
    void renderVoices (int len, const EngineParams& params) noexcept;
    CloudVoice& takePadVoice() noexcept;
};
} // namespace sv
