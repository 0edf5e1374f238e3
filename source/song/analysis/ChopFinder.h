#pragma once

// Cuts a recording (mostly a vocal take) into at most 16 short, useful slices at its onsets, or on
// a 0.3 s grid when it has hardly any, and labels each with its pitch. Pure; any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline analysis::chops
{
inline constexpr int maxChops = 16;

/** The best-scored chops of `buffer`, in time order: start and length in seconds, and the pitch
    as a MIDI note with fraction (0 for an unpitched chop). Empty for a buffer under 0.2 s, without
    channels or silent. */
std::vector<ChopSlice> find (const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace sv::song::analysis::chops
