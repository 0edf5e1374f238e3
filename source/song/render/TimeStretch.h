#pragma once

// Fitting audio to a new length and pitch. Each call builds its own stretcher and scratch memory,
// so calls may run on several threads at once.

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Which Rubber Band engine `stretchAndPitch` runs: R3 ("finer"), R3 with its short window (a few
    times quicker, a little rougher on low notes; for voices) or R2 ("faster"). */
enum class StretchEngine
{
    finer,
    faster,
    finerShort
};

/** Inputs (or outputs) shorter than this are not handed to Rubber Band: its analysis needs a few
    frames of material, and below this the WSOLA fallback (or plain resampling) serves. */
inline constexpr int shortestStretchInput = 4096;

/** Changes `input` to exactly `outputLength` samples and shifts it by `semitones`. With `loop`,
    the loop's own end and start are laid around it while stretching so the seam survives; with
    `keepFormants` the voice's formants stay where they are, then move by `formantScale` (1 leaves them;
    R3 only). Returns a stereo buffer of exactly
    `outputLength` samples (a mono input is stretched once and given on both); a copy of the input
    when it is empty or `outputLength` < 1. Any thread. */
juce::AudioBuffer<float> stretchAndPitch (const juce::AudioBuffer<float>& input, int outputLength, double semitones, double sampleRate,
                                          bool loop, bool keepFormants, StretchEngine engine = StretchEngine::finer,
                                          double formantScale = 1.0);

/** Waveform-similarity overlap-add time stretch (no pitch change). Returns exactly `outputLength`
    stereo samples, or a copy of the input when it is shorter than 4096 samples or `outputLength`
    < 1. With `loop`, reads past the end wrap to the start. Any thread. */
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& input, int outputLength, bool loop);
} // namespace sv::song::render
