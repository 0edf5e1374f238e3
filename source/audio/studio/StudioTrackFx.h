#pragma once

#include "audio/dsp/StateVariableFilter.h"

#include <array>
#include <cmath>
#include <vector>

namespace sv::studio
{
/** One trapezoidal state-variable section. Coefficients are designed in double precision; a corner
    below 10 Hz is taken as 10 Hz and one above 0.45 x rate as 0.45 x rate. */
struct Svf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    void setCorner (double hz, double damping, double sampleRate) noexcept;
    void clear() noexcept { s1 = s2 = low = band = high = 0.0f; }

    inline void run (float x) noexcept { stateVariableStep (*this, x); }
};

/** A power-of-two delay line read with linear interpolation behind the write position. */
struct DelayLine
{
    std::vector<float> line;
    int mask = 0;
    int write = 0;

    /** Sizes the line to the smallest power of two holding minLength samples, zero-filled. Allocates. */
    void allocate (int minLength);
    void clear() noexcept;

    inline void push (float x) noexcept
    {
        line[(size_t) write] = x;
        write = (write + 1) & mask;
    }

    /** The value delay samples (0 to the line's length) behind the (already advanced) write position. */
    inline float read (float delay) const noexcept
    {
        const float position = (float) (write + mask + 1) - delay; // kept positive, so truncation is floor
        const auto f = (int) position;
        const float u = position - (float) f;
        const float a = line[(size_t) (f & mask)];
        const float b = line[(size_t) ((f + 1) & mask)];
        return a + u * (b - a);
    }
};

/** One track's colour stage in the stem player: a tone filter that darkens or thins the track, then
    nostalgia (tape wobble, low cut, narrower image), warmth (high cut and soft saturation) and chorus.
    Amounts at or below 0.002 switch an effect off. Lines are sized in prepare; process never allocates. */
class TrackFx
{
public:
    /** Sizes the lines for a rate and clears every state. Owner's prepare; allocates. */
    void prepare (double sampleRate);

    /** Recomputes coefficients that moved past their thresholds and the per-block constants.
        Audio thread, once per block for a playing track. */
    void beginBlock (float tone, float warmth, float nostalgia, float chorus) noexcept;

    /** One stereo sample in place. Audio thread. */
    inline void process (float& left, float& right) noexcept
    {
        if (toneMode != 0)
            runTone (left, right);
        if (colourOn)
            runColour (left, right);
    }

    /** A block in place, the same as process on each sample in turn. Audio thread. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    // State, in the order the mix stage keeps it.
    std::array<Svf, 2> toneSections;
    float lastTone = 99.0f;
    std::array<Svf, 2> lowPass, highPass;
    std::array<DelayLine, 2> wow, chorusLines;
    float wowPhase = 0.0f, chorusPhase = 0.0f;
    float rightPhase = 0.0f; // the right chorus voice, 1.13 times as fast, wrapped on its own
    float lastWarmth = -1.0f, lastNostalgia = -1.0f;

private:
    void runTone (float& left, float& right) noexcept;
    void runColour (float& left, float& right) noexcept;
    template <bool withTone, bool withWow, bool withLowPass> void runFilters (float* left, float* right, int n) noexcept;
    void runSaturation (float* left, float* right, int n) noexcept;
    void runChorusBlock (float* left, float* right, int n) noexcept;

    /** A sine and cosine pair turned by a fixed angle per sample; set from its phase every block. */
    struct Rotor
    {
        float sin = 0.0f, cos = 1.0f, stepSin = 0.0f, stepCos = 1.0f;

        void start (float phase, double step) noexcept;
        inline void turn() noexcept
        {
            const float s = sin * stepCos + cos * stepSin;
            cos = cos * stepCos - sin * stepSin;
            sin = s;
        }
    };

    double rate = 48000.0;
    Rotor wowRotor, chorusRotor, rightRotor;
    int toneMode = 0; // -1 low-pass, +1 high-pass, 0 untouched
    bool colourOn = false;
    float warmth = 0.0f, nostalgia = 0.0f, chorus = 0.0f;
    float drive = 1.0f, invDrive = 1.0f, wobbleDepth = 0.0f, width = 1.0f, chorusDry = 1.0f, chorusWet = 0.0f;
    float wowBase = 96.0f, chorusBase = 576.0f, chorusSwing = 192.0f;         // delays in samples
    float wowIncrement = 0.0f, chorusIncrement = 0.0f, rightIncrement = 0.0f; // radians per sample

    double wowStep() const noexcept { return 3.14159265358979323846 / rate; }                // 0.5 Hz
    double chorusStep() const noexcept { return 2.0 * 3.14159265358979323846 * 0.7 / rate; } // 0.7 Hz
};
} // namespace sv::studio
