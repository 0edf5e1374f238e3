#include "song/analysis/Yin.h"

#include <cmath>

namespace sv::song::inline analysis::yin
{
void normalisedDifference (const float* x, int window, int maxLag, std::vector<double>& dPrime, std::vector<double>& scratch)
{
    auto& d = scratch;
    d.assign ((size_t) maxLag + 1, 0.0);
    dPrime.assign ((size_t) maxLag + 1, 1.0);

    // Lags in the inner loop: every lag keeps its own sum in window order, and the loop has no
    // carried dependency, so it runs several lags per instruction.
    double* sums = d.data() + 1;
    for (int l = 0; l < window; ++l)
    {
        const float a = x[l];
        const float* shifted = x + l + 1;
        // Four lags per step; their sums are independent, so this runs as vector code.
        int t = 0;
        for (; t + 4 <= maxLag; t += 4)
        {
            const double d0 = (double) (a - shifted[t]), d1 = (double) (a - shifted[t + 1]);
            const double d2 = (double) (a - shifted[t + 2]), d3 = (double) (a - shifted[t + 3]);
            sums[t] += d0 * d0;
            sums[t + 1] += d1 * d1;
            sums[t + 2] += d2 * d2;
            sums[t + 3] += d3 * d3;
        }
        for (; t < maxLag; ++t)
        {
            const double diff = (double) (a - shifted[t]);
            sums[t] += diff * diff;
        }
    }

    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        running += d[(size_t) tau];
        dPrime[(size_t) tau] = running == 0.0 ? 1.0 : d[(size_t) tau] * tau / running;
    }
}

double parabolicOffset (double u, double v, double w, double minDenominator)
{
    const double den = u - 2.0 * v + w;
    return std::abs (den) > minDenominator ? (u - w) / (2.0 * den) : 0.0;
}
} // namespace sv::song::analysis::yin
