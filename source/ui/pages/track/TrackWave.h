#pragma once

// The track editor's waveform: the peak envelope of a loop's sample or a track's stem, read once per
// file on a worker. Any thread.

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::trackdock
{
/** The largest level of each of 900 equal ranges of the file's first seconds, over its first two
    channels; empty when the file can't be opened as audio (missing, damaged or forged). Reads only
    the ranges' maximum levels, so no sample buffer is kept. */
std::vector<float> readPeaks (const juce::File& file, double seconds);
} // namespace sv::ui::trackdock
