#pragma once

// Sample pitch detection: which note a one-shot sample plays, so the sampler can play it at the
// right pitch. Only the loudest moments are read, and only an answer several of them agree on is
// given, so noisy or unpitched samples get no pitch rather than a wrong one. Pure; any thread.

#include <vector>

namespace sv::song::inline analysis
{
/** Fundamental frequency in Hz of a prepared mono sample, or 0 when it has no reliable pitch. */
double detectPitch (const std::vector<float>& samples, double rate);
} // namespace sv::song::analysis
