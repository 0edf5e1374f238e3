#pragma once

#include "audio/chain/VocalParams.h"

#include <cstdint>
#include <vector>

namespace sv::chain
{
/** The chain's last step: a short lookahead true-peak limiter (the peaks between samples read as a
    4x oversampling meter reads them), with a release that slows down after sustained limiting.
    Output lags the input by getLookahead() samples. */
class ChainLimiter
{
public:
    ChainLimiter();

    /** Sizes the lines for this rate and clears everything. Not on the audio thread. */
    void prepare (double sampleRate);

    /** Limits a block in place; returns the limiting in dB (-40..0) for the meter. Allocates nothing. */
    float process (float* left, float* right, int numSamples, const Params& params) noexcept;

    int getLookahead() const noexcept { return lookahead; }
    bool isPrepared() const noexcept { return sampleRate > 0.0 && !lineLeft.empty(); }

private:
    double sampleRate = 0.0;
    int lookahead = 72;
    int span = 65;                          // minima the gain averages: the lookahead less the estimates' lag
    std::vector<float> lineLeft, lineRight; // lookahead + 1 samples
    std::vector<float> minima;              // the last span window minima
    std::vector<float> queueValues;         // sliding-window minimum of the last lookahead targets:
    std::vector<std::int64_t> queueIndexes; // increasing index, non-decreasing value from head to tail
    int queueHead = 0, queueTail = 0;
    std::int64_t sampleCount = 0;
    double minimaSum = 72.0; // double so hours of running sums never drift
    float gain = 1.0f;
    float slowGain = 1.0f;
    float previousLeft[15]{}, previousRight[15]{}; // the last gained inputs, oldest first
    int minimaSlot = 0;                            // next minima slot to replace
    int settledRun = 0;                            // targets of exactly 1 in a row up to now (counted up to 2 x lookahead)
    int lineSlot = 0;                              // next line slot to write
};
} // namespace sv::chain
