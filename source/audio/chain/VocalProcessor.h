#pragma once

#include "audio/chain/ChainEchoReverb.h"
#include "audio/chain/ChainLimiter.h"
#include "audio/chain/VocalParams.h"
#include "audio/dsp/Biquad.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace sv::chain
{
/** Runs one effect chain (a track's or the master's) on stereo blocks: EQ, compressor, saturator,
    de-esser, width, then delay and reverb; the limiter is a separate step. Coefficients follow the
    parameters every block; states carry over. Used by one thread at a time; only the meters are
    read from other threads. */
class Processor
{
public:
    Processor() = default;

    /** Sizes every line and clears all state. Owner's prepare, never while process runs. */
    void prepare (double sampleRate);

    /** Processes one block in place. Audio thread (or an offline worker); allocates nothing. */
    void processChain (float* left, float* right, int numSamples, const Params& params, double bpm) noexcept;

    /** The lookahead limiter step; callers run it after processChain when `on` and `limitOn` hold.
        Audio thread (or an offline worker). */
    void limit (float* left, float* right, int numSamples, const Params& params) noexcept;

    bool isPrepared() const noexcept { return sampleRate > 0.0; }
    int limiterLookahead() const noexcept { return limiter.getLookahead(); }

    /** Meters in dB (0 or below), written once per block. Any thread may read them. */
    std::atomic<float> compressionMeter{ 0.0f };
    std::atomic<float> deessMeter{ 0.0f };
    std::atomic<float> limitMeter{ 0.0f };

private:
    double hz (double f) const noexcept;
    void runEq (float* left, float* right, int n, const Params& p) noexcept;
    float runCompressor (float* left, float* right, int n, const Params& p) noexcept;
    void runSaturator (float* left, float* right, int n, const Params& p) noexcept;
    float runDeesser (float* left, float* right, int n, const Params& p) noexcept;
    void runWidth (float* left, float* right, int n, const Params& p) noexcept;

    double sampleRate = 0.0;

    std::array<std::array<Biquad, 5>, 2> eq;
    std::array<float, 7> eqKey{}; // the knobs the EQ was designed for

    float compMeanSquare = 0.0f, compGainDb = 0.0f, compAverageDb = 0.0f;
    float compSpeedKey = 0.0f, compAttack = 0.0f, compRelease = 0.0f, compDetector = 0.0f, compSlowAverage = 0.0f;
    float satToneKey = 0.0f, satPowerCoefficient = 0.0f;
    float deessFreqKey = 0.0f, deessAttack = 0.0f, deessRelease = 0.0f, deessFullSmoothing = 0.0f, deessGainSmoothing = 0.0f;
    float widthFocusKey = 0.0f;

    std::array<Biquad, 2> satShelf;
    std::array<float, 2> dcIn{}, dcOut{};
    float satPowerIn = 0.0f, satPowerOut = 0.0f;

    std::array<Biquad, 2> deessHighPass;
    float sibilance = 0.0f, fullBand = 0.0f, deessGain = 1.0f;

    Biquad widthLowPass, widthHighPass1, widthHighPass2;
    struct Phasor
    {
        float sin = 0.0f, cos = 1.0f;
    };
    std::int64_t widthSamples = 0; // stream position of the wobbles
    Phasor wobble1, wobble2;
    std::vector<float> widthLine; // the mono signal both wobbling taps read
    int widthWrite = 0;

    ChainEchoReverb echoReverb;
    ChainLimiter limiter;
};
} // namespace sv::chain
