#pragma once

// Offline rendering of notes on a private granular synth, the way a song track is rendered:
// 512-sample chunks split at note events, a playing transport, and a 4 s tail after the last note.

#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"

#include <vector>

namespace sv::grains
{
/** One note in beats from the start. */
struct TimedNote
{
    double start = 0.0;
    double length = 1.0;
    int pitch = 60;
    float velocity = 1.0f;
};

constexpr int offlineBlockSize = 512;
constexpr double offlineTailSeconds = 4.0;

/** Renders the notes at the tempo into a new stereo buffer, from beat 0 until the tail after the
    last note end has passed (just the tail when there are no notes). The calling thread. */
juce::AudioBuffer<float> renderNotes (SourcePtr source, const Settings& settings, const std::vector<TimedNote>& notes, double bpm,
                                      double sampleRate);
} // namespace sv::grains
