#pragma once

// Numbered stems written for a test: "NN track.wav", 48 kHz stereo sines, one per track.

#include <juce_core/juce_core.h>

namespace svtest
{
/** Writes count stems of seconds each into folder (made when missing), track i a sine of 110 x
    (i + 1) Hz at amplitude level; returns them in track order. */
juce::Array<juce::File> writeStems (const juce::File& folder, int count, double seconds, float level = 0.2f);
} // namespace svtest
