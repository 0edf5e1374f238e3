#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Fits a drum loop of `bars` 4/4 bars to exactly `outputLength` samples slice by slice: it cuts
    the loop at its hits on the sixteenth grid, stretches each slice to its grid span and
    crossfades the seams, so the hits stay on the grid and the result joins its own start when
    repeated. Any thread. */
juce::AudioBuffer<float> beatStretch (const juce::AudioBuffer<float>& input, int outputLength, int bars);
} // namespace sv::song::render
