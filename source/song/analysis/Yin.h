#pragma once

// The difference function shared by the pitch tracker and the sample pitch detector.

#include <vector>

namespace sv::song::inline analysis::yin
{
/** Fills dPrime[0 .. maxLag] with the cumulative mean normalised difference of x over a window
    of `window` samples: dPrime[0] = 1 and dPrime[tau] = d(tau) * tau / (d(1) + ... + d(tau)),
    or 1 while that sum is 0. Reads x[0 .. window + maxLag - 1]. `scratch` is reused between calls.
    Any thread. */
void normalisedDifference (const float* x, int window, int maxLag, std::vector<double>& dPrime, std::vector<double>& scratch);

/** Offset of a parabola's vertex through (-1, u), (0, v), (1, w); 0 when the three are collinear. */
double parabolicOffset (double u, double v, double w, double minDenominator);
} // namespace sv::song::analysis::yin
