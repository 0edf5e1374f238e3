#pragma once

#include "audio/chain/VocalParams.h"
#include "audio/dsp/Biquad.h"

#include <array>
#include <vector>

namespace sv::chain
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

        /** Reads `count` samples, sample t at `tap` behind the write position + t, interpolated
            towards the older neighbour; tap.whole must be at least count, so the chunk reads only
            what was written before it. */
        void readChunk (Tap tap, float* out, int count) const noexcept;
        void writeChunk (const float* in, int count) noexcept;
    };

    /** Samples per inner pass: every line is read for a chunk, then run, then written. */
    static constexpr int chunkSize = 64;

    /** Per-block settings of the reverb's lines. */
    struct ReverbBlock
    {
        std::array<Tap, numLines> lineTap{};
        std::array<float, numLines> lineGain{};
        float damp = 0.0f;
    };

    /** One chunk of the eight lines: `input` (the pre-delayed send) in, the left and right wet sums out. */
    void runReverb (const float* input, float* wetLeft, float* wetRight, int count, const ReverbBlock& block) noexcept;

    double sampleRate = 0.0;
    float duck = 0.0f;
    float duckAttackCoefficient = 0.0f, duckReleaseCoefficient = 0.0f;
    float delayToneKey = 0.0f, reverbSizeKey = 0.0f, reverbToneKey = 0.0f; // the knobs the designs are for

    Line delayLeft, delayRight; // they share one write position
    std::array<Biquad, 2> delayLowPass, delayHighPass;

    Biquad reverbHighPass;
    Line preDelay;
    std::array<Line, numLines> lines;
    std::array<float, numLines> damping{};
    ReverbBlock reverbBlock;
};
} // namespace sv::chain
