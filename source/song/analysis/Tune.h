#pragma once

// Auto-tune: the choice of an in-scale target note per frame of a pitch track (PitchTrack.h) and
// the correction curve that moves the sung pitch towards those targets; TuneApply.h tunes a whole
// buffer with it. Free functions without state between calls: all of them may run on any thread,
// several at once.
//
// Curves are indexed by frame; frame i covers the input from sample i * hop.
//   track:      fractional MIDI pitch (69 = A 440 Hz), 0 = unvoiced
//   targets:    whole MIDI notes, 0 where the frame is unvoiced
//   correction: the shift in semitones

#include "song/analysis/TuneApply.h"

#include <juce_core/juce_core.h>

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

/** Target note per frame of a pitch track. Any thread. */
std::vector<double> targets (const std::vector<double>& track, const Settings& settings);

/** Correction curve in semitones per frame. meanDeviation (may be null) receives the mean
    distance in semitones between the voiced frames and their targets before correction. Any thread. */
std::vector<float> correction (const std::vector<double>& track, const Settings& settings, int hop, double rate,
                               double* meanDeviation = nullptr);
} // namespace sv::song::analysis::tune
