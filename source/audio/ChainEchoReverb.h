#pragma once

#include "Biquad.h"
#include "VocalParams.h"

#include <array>
#include <vector>

namespace sv::song::vocal
{
/** The chain's tempo-synced stereo delay and eight-line feedback-delay-network reverb, both ducked
    while the signal is loud. All lines are sized in prepare. */
class ChainEchoReverb
{
public:
    /** Sizes every line for this rate and clears everything. Not on the audio thread. */
    void prepare (double sampleRate);

    /** Adds echo and reverb to a block in place. Allocates nothing. */
    void process (float* left, float* right, int numSamples, const Params& params, double bpm) noexcept;

    /** The echo time in samples for a tempo and note choice, as the delay uses it. */
    double delaySamples (double bpm, int delayNote) const noexcept;

    static constexpr int numLines = 8;

private:
    /** A fractional read position, split once per block: `behind` = whole + fraction samples. */
    struct Tap
    {
        int whole = 0;
        float fraction = 0.0f;

        static Tap at (double behind) noexcept;
    };

    /** A delay line of at least `capacity` samples, stored in a power of two so reads wrap with a mask. */
    struct Line
    {
        std::vector<float> samples;
        int mask = 0;
        int capacity = 0;
        int write = 0;

        void reset (int size);
        float read (Tap tap) const noexcept; // linear interpolation towards the older neighbour
        void push (float x) noexcept;
    };

    double sampleRate = 0.0;
    float duck = 0.0f;

    Line delayLeft, delayRight; // they share one write position
    std::array<Biquad, 2> delayLowPass, delayHighPass;

    Biquad reverbHighPass;
    Line preDelay;
    std::array<Line, numLines> lines;
    std::array<float, numLines> damping {};
};
} // namespace sv::song::vocal
