#pragma once

// What the live instrument exchanges with its owner once per block: the parameter snapshot, the
// transport with played keys, and the notes it reports back as MIDI.

#include "audio/engine/SourceSound.h"

#include <bitset>

namespace sv
{
/** Per-block parameter snapshot, filled from the host parameters. */
struct EngineParams
{
    int key = -1;   // key root 0-11 (C to B), -1 = from the place
    int scale = -1; // ScaleId 0-4, -1 = from the weather
    int sound = autoSoundId;
    float grain = 140.0f;  // grain size in ms (host range 20-400)
    float texture = 0.35f; // scatter 0-1
    float sparkle = 0.3f;
    float position = 0.3f; // grain read position 0-1
    float warmth = 0.4f;
    float echo = 0.3f;
    float space = 0.6f;
    float shimmer = 0.35f;
    float atmos = 0.2f; // rain and wind noise
    float pad = 0.75f;  // chord level
    float drops = 0.7f; // melody level
    float bass = 0.45f;
    float gain = 0.0f; // output volume in dB (host range -24 to 6)
    float nostalgia = 0.2f;
    float smpStart = 0.0f; // region of the user sample, 0-1
    float smpEnd = 1.0f;
    float smpTune = 0.0f; // semitones

    bool operator== (const EngineParams&) const = default;
};

/** One played key. */
struct KeyEvent
{
    int time = 0; // sample offset in the block
    int note = 60;
    float velocity = 1.0f;
    bool on = true;
};

/** The host transport for one block, and the keys played in it (in time order). */
struct TransportInfo
{
    bool hasPosition = false; // the host plays and reports a beat position
    double bpm = 0.0;         // above 0: follow the host tempo
    double ppq = 0.0;         // host beat position at the block start
    bool playing = false;     // run the generative schedule
    const KeyEvent* keyEvents = nullptr;
    int numKeyEvents = 0;
};

/** The set of held MIDI keys (chord keyboard mode). */
using HeldKeys = std::bitset<128>;

struct MidiEvent
{
    int time = 0;    // sample offset in the block
    int channel = 1; // 1 chords, 2 melody drops, 3 bass
    int note = 0;
    float velocity = 0.0f;
    bool on = false;
};

/** Notes the engine played in one block. The owner zeroes count before each block; events beyond
    the capacity are dropped. */
struct MidiOut
{
    static constexpr int capacity = 512;
    MidiEvent events[capacity];
    int count = 0;
    double ppq = 0.0;
    double beatsPerSample = 0.0;
    bool playing = false;

    void add (int time, int channel, int note, float velocity, bool on) noexcept
    {
        if (count >= 0 && count < capacity)
            events[count++] = { time, channel, note, velocity, on };
    }
};

/** How one sound is played: chord style, levels and effect biases. */
struct SoundProfile
{
    const char* name;
    bool pluckChords, dropShots, bassShots;
    float grainScale, scatterBias, attackScale;
    int chordOctave, dropTranspose;
    float dropToneLevel, strumMs, restrikeBeats, chordGain, dropGain, bassGain, spaceScale, echoScale, warmthBias, brightness, shimmerScale;
};

/** The profile of a SoundId (clamped to 0-17). */
const SoundProfile& profileFor (SoundId sound) noexcept;

using ScaleId = int; // 0 Major, 1 Lydian, 2 Mixolydian, 3 Dorian, 4 Minor

struct Scale
{
    const char* name;
    int steps[7];
    bool major; // melodies use the major pentatonic, else the minor one
};

/** The kinds of chord the engine shows for a bar (ShownState::chordKind). */
namespace chordkind
{
    constexpr int fromHeldKeys = -1;
    constexpr int major = 0;
    constexpr int minor = 1;
    constexpr int suspended = 2;
} // namespace chordkind

/** The scale of a ScaleId (clamped to 0-4). */
const Scale& getScale (ScaleId scale) noexcept;

/** The host's sound choice (0 = "Auto", 1-17 the bank, 18 "Your Sample") as a SoundId. */
constexpr SoundId soundForChoice (int choice) noexcept
{
    return choice < 1 ? autoSoundId : choice <= 17 ? choice - 1 : userSoundId;
}
} // namespace sv
