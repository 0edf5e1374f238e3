#pragma once

#include "audio/dsp/TruePeak.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sv
{
/** Stereo lookahead true-peak limiter. The signal is delayed by the lookahead while a sliding-window
    minimum of the needed gain is tracked, so the gain is already down when a peak arrives; the peaks
    count those rebuilt between samples (a 4x oversampled estimate with a long filter), so the ceiling holds after a
    player's or an encoder's reconstruction too. A final clamp at the ceiling catches what the
    smoothing lets through. The output lags the input by
    exactly `getLookahead()` samples, and any block size gives the same output as one call.
    One instance serves one stream on one thread at a time. */
class Limiter
{
public:
    /** Ready for 48 kHz with a ceiling of 0.89, so a forgotten prepare can't crash the caller. */
    Limiter();

    /** Sizes and clears everything for a new stream; lookahead 4 ms, at least 16 samples. Not on the audio thread. */
    void prepare (double sampleRate, float ceilingDb);

    /** Limits numSamples samples of both channels in place; inputGainDb is applied first
        (-100 or less mutes). Allocates nothing. */
    void process (float* left, float* right, int numSamples, float inputGainDb);

    int getLookahead() const noexcept { return lookahead; }
    float getCeiling() const noexcept { return ceiling; }
    float getGain() const noexcept { return gain; }

private:
    void reset (double newSampleRate, float linearCeiling);

    double sampleRate = 48000.0;
    int lookahead = 0;
    int writePos = 0;
    std::int64_t sampleCounter = 0;
    std::vector<float> delayLeft, delayRight;
    std::vector<float> windowValues;
    std::vector<std::int64_t> windowIndexes;
    std::array<float, truepeak::fine::history> historyLeft{}, historyRight{}; // the last gained inputs, for the peaks between samples
    int head = 0, tail = 0;
    float gain = 1.0f;
    float ceiling = 0.89f;
    float releaseCoef = 0.0002f;
    float attackCoef = 0.03f;
};

/** Limits a whole stereo clip in place through a fresh limiter and moves it earlier by the lookahead,
    zeroing the tail, so that it lines up with the input (as a rendered mix must with its stems).
    Returns the lookahead. Allocates only to prepare the limiter. */
int limitInPlace (float* left, float* right, int numSamples, double sampleRate, float ceilingDb, float inputGainDb);
} // namespace sv
