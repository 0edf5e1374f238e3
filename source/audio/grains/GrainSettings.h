#pragma once

// The granular instrument's settings record and the small tables of its vocabulary.
// The record is plain and of fixed size: the synth copies it whole between threads.

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>

namespace sv::grains
{
/** Play modes of the granular instrument. */
enum Mode : int
{
    modeHold = 0,
    modeStep = 1,
    modeKeys = 2
};

/** Indexes into Settings::knob and each row of Settings::chop. */
enum Knob : int
{
    knobGrains = 0,   // density: grains per second (free) or note value between grains (sync), 0..1
    knobLength = 1,   // grain length, ms
    knobPosition = 2, // where in the sound the grains come from, 0..1
    knobSpace = 3,    // stereo spread, 0..1
    knobChaos = 4,    // random pitch and start; the global value also sets the reverb, 0..1
    knobTune = 5      // pitch offset, semitones
};

constexpr int numKnobs = 6;
constexpr int maxChops = 16;
constexpr int numSteps = 17; // entries of the step-length table
constexpr int numEnvs = 5;   // grain window shapes

using KnobRow = std::array<float, numKnobs>;

/** The default knob values, in knob order. */
constexpr KnobRow defaultKnobs{ 0.75f, 120.0f, 0.0f, 0.3f, 0.15f, 0.0f };

/** Every setting of the granular instrument. Copied by value; the synth limits out-of-range
    values where it uses them. */
struct Settings
{
    int mode = modeStep;
    bool sync = true;
    KnobRow knob = defaultKnobs;
    std::array<bool, numKnobs> link{ true, true, true, true, true, true };
    std::array<KnobRow, maxChops> chop = filledRows (defaultKnobs);
    int chops = 8; // 8 or 16
    int clock = 4; // index into the step-length table (4 = a sixteenth note)
    std::array<bool, maxChops> cellOn = allOn();
    std::array<int, maxChops> cellChop = identityCells();
    int env = 1; // window shape, 0..4 (1 = hann)
    bool reverse = false;
    bool choke = false;
    bool hpOn = false;
    bool lpOn = false;
    float hpHz = 120.0f;
    float lpHz = 9000.0f;
    float hpRes = 0.15f;
    float lpRes = 0.15f;
    float drive = 0.0f;
    float filterMix = 1.0f;
    float outputDb = 0.0f;
    float trimStart = 0.0f;
    float trimEnd = 1.0f;

    bool operator== (const Settings&) const = default;

    static constexpr std::array<KnobRow, maxChops> filledRows (const KnobRow& row)
    {
        std::array<KnobRow, maxChops> rows{};
        for (auto& r : rows)
            r = row;
        return rows;
    }

    static constexpr std::array<bool, maxChops> allOn()
    {
        std::array<bool, maxChops> on{};
        for (auto& b : on)
            b = true;
        return on;
    }

    static constexpr std::array<int, maxChops> identityCells()
    {
        std::array<int, maxChops> cells{};
        for (int i = 0; i < maxChops; ++i)
            cells[(size_t) i] = i;
        return cells;
    }
};

static_assert (std::is_trivially_copyable_v<Settings>);

/** Step length in beats (a beat is a quarter note) of step index 0..16; the index is clamped. Any thread. */
double divBeats (int index);

/** Note-value name of step index 0..16, such as "1/16" or "1/8D"; the index is clamped. Any thread. */
juce::String divName (int index);

/** Name of window shape 0..4: "gaussian", "hann", "triangle", "trapezoid", "square"; clamped. Any thread. */
juce::String envName (int index);

/** Name of play mode 0..2: "hold", "step", "keys"; clamped. Any thread. */
juce::String modeName (int mode);
} // namespace sv::grains
