#pragma once

// Drum hit finding: where each hit of a drum loop starts, how loud it is and which drum it most
// likely is. Pure; any thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline analysis::slice
{
struct Hit
{
    int pos = 0;       // start of the hit in samples from the start of the buffer
    float peak = 0.0f; // largest |sample| of the 5 ms block that triggered the hit (mono mix)
    int note = 0;      // General MIDI drum note: 36 kick, 38 snare, 42 closed hat, 46 open hat, 70 other
};

/** The hits of a loop in time order. */
std::vector<Hit> findHits (const juce::AudioBuffer<float>& loop, double rate);
} // namespace sv::song::analysis::slice
