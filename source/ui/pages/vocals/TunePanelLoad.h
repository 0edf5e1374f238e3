#pragma once

// The auto-tune panel's take, read and pitch-tracked off the message thread: at most its first ten
// minutes, mixed to mono block by block so no stereo copy of the whole take is ever held.

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::autotune
{
inline constexpr double longestTakeSeconds = 600.0;

/** The take's pitch per 5 ms frame (MIDI note with fraction, 0 unvoiced); empty when the file is missing,
    unreadable, has no rate or is too large to hold. Any thread but the audio thread. */
std::vector<double> trackTake (const juce::File& take);
} // namespace sv::ui::autotune
