#pragma once

// The auto-tune's pitch tracker for monophonic audio: fractional MIDI pitch per frame (69 = A 440 Hz),
// 0 where the frame is unvoiced; frame i covers the input from sample i * hop.

#include <vector>

namespace sv::song::inline analysis::tune
{
/** Pitch track of mono samples: floor(n / hop) frames. Any thread. */
std::vector<double> track (const std::vector<float>& samples, double rate, int hop);
} // namespace sv::song::analysis::tune
