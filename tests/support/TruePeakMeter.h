#pragma once

// An independent true-peak reading for the limiter tests: 16x oversampling with a long
// Blackman-windowed sinc, far finer than the 4x estimate the limiters use.

#include <algorithm>
#include <cmath>
#include <vector>

namespace fixtures
{
inline float truePeak (const std::vector<float>& x)
{
    constexpr int over = 16, half = 32;
    const double pi = 3.14159265358979323846;
    std::vector<double> kernel ((size_t) (over * 2 * half + 1));
    for (int j = -over * half; j <= over * half; ++j)
    {
        const double t = (double) j / over;
        const double sinc = j == 0 ? 1.0 : std::sin (pi * t) / (pi * t);
        const double w = 0.42 + 0.5 * std::cos (pi * t / half) + 0.08 * std::cos (2.0 * pi * t / half);
        kernel[(size_t) (j + over * half)] = sinc * w;
    }
    float peak = 0.0f;
    const int n = (int) x.size();
    for (int i = 0; i < n; ++i)
    {
        peak = std::max (peak, std::abs (x[(size_t) i]));
        for (int f = 1; f < over; ++f)
        {
            double sum = 0.0;
            for (int k = std::max (0, i - half + 1); k <= std::min (n - 1, i + half); ++k)
                sum += x[(size_t) k] * kernel[(size_t) ((i - k) * over + f + over * half)];
            peak = std::max (peak, (float) std::abs (sum));
        }
    }
    return peak;
}
} // namespace fixtures
