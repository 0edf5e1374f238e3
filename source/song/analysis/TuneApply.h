#pragma once

// Tuning a whole buffer: the auto-tune's correction curve (Tune.h) drives a formant-keeping pitch
// shifter.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline analysis::tune
{
struct Settings;

/** A tuned 2-channel copy of `in` with exactly its length and timing. meanDeviation as for
    correction. Any thread. */
juce::AudioBuffer<float> apply (const juce::AudioBuffer<float>& in, double rate, const Settings& settings, double* meanDeviation = nullptr);
/** The take shifted by a correction curve (semitones per frame of `hop` samples), 2 channels of
    exactly its length and timing; formants stay in place. Any thread. */
juce::AudioBuffer<float> shiftByCurve (const juce::AudioBuffer<float>& in, double rate, const std::vector<float>& curve, int hop);

/** How shiftByCurve's shifter runs: the finer (slower, cleaner) engine, and a formant scale other
    than the pitch's own (above 0: the formants move by that factor wherever the pitch goes). */
struct ShiftOptions
{
    bool finer = false;
    double formantScale = 0.0;
};
juce::AudioBuffer<float> shiftByCurve (const juce::AudioBuffer<float>& in, double rate, const std::vector<float>& curve, int hop,
                                       const ShiftOptions& options);
} // namespace sv::song::analysis::tune
