#pragma once

// Auto-tune: a pitch tracker for monophonic audio, the choice of an in-scale target note per
// frame, the correction curve that moves the sung pitch towards those targets, and the tuning of
// a whole buffer with a formant-keeping pitch shifter. Free functions without state between
// calls: all of them may run on any thread, several at once.
//
// Curves are indexed by frame; frame i covers the input from sample i * hop.
//   track:      fractional MIDI pitch (69 = A 440 Hz), 0 = unvoiced
//   targets:    whole MIDI notes, 0 where the frame is unvoiced
//   correction: the shift in semitones

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline analysis::tune
{
struct Settings
{
    int key = 0;            // pitch class of the scale's root, 0 = C
    int scale = 0;          // index into the scale table, clamped to 0..5
    float speed = 0.35f;    // retune time: a one-pole time constant of 0.4 * speed^2 s; 0 jumps at once
    float humanize = 0.45f; // averaging window of the correction: humanize * 0.25 s
    float amount = 1.0f;    // share of the correction applied
    int mask = 0;           // bit p set: pitch class p is never a target
};

/** The callers' presets (key and scale are the song's). */
Settings naturalSettings (int key, int scale);
Settings hardSettings (int key, int scale);

constexpr int numScales = 6;

/** Semitone steps above the root of a scale (index clamped to 0..5). Any thread. */
const std::vector<int>& scaleSteps (int scale);

/** Display name of a scale, e.g. "Harmonic minor" (index clamped to 0..5). Any thread. */
juce::String scaleName (int scale);

/** Frame hop the tuner works with: 5 ms, at least 64 samples. */
int tuningHop (double rate);

/** Pitch track of mono samples: floor(n / hop) frames. Any thread. */
std::vector<double> track (const std::vector<float>& samples, double rate, int hop);

/** Target note per frame of a pitch track. Any thread. */
std::vector<double> targets (const std::vector<double>& track, const Settings& settings);

/** Correction curve in semitones per frame. meanDeviation (may be null) receives the mean
    distance in semitones between the voiced frames and their targets before correction. Any thread. */
std::vector<float> correction (const std::vector<double>& track, const Settings& settings, int hop, double rate,
                               double* meanDeviation = nullptr);

/** A tuned 2-channel copy of `in` with exactly its length and timing. meanDeviation as for
    correction. Any thread. */
juce::AudioBuffer<float> apply (const juce::AudioBuffer<float>& in, double rate, const Settings& settings,
                                double* meanDeviation = nullptr);
/** The take shifted by a correction curve (semitones per frame of `hop` samples), 2 channels of
    exactly its length and timing; formants stay in place. Any thread. */
juce::AudioBuffer<float> shiftByCurve (const juce::AudioBuffer<float>& in, double rate, const std::vector<float>& curve, int hop);
} // namespace sv::song::analysis::tune
