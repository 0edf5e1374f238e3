// YIN on the five loudest frames; the median answer counts when at least three frames agree
// within 0.6 semitone.

#include "song/analysis/SamplePitch.h"
#include "song/analysis/Yin.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    constexpr int framesRead = 5;
    constexpr int framesToAgree = 3;
    constexpr double agreeSemitones = 0.6;
    constexpr double dipThreshold = 0.12;
} // namespace

double detectPitch (const std::vector<float>& samples, double rate)
{
    // Below 1 kHz the searched lag range is empty.
    if (!(rate >= 1000.0 && rate < 1.0e7))
        return 0.0;

    const int maxLag = (int) (rate / 55.0);
    const int window = (int) (0.06 * rate);
    const int minLag = (int) (rate / 1000.0);
    const auto n = samples.size();
    if (n < (size_t) (2 * maxLag + 2 * window + 4) || minLag >= maxLag - 1)
        return 0.0;

    const int span = window + maxLag + 2;
    std::vector<std::pair<double, size_t>> frames; // energy, start
    for (size_t start = 0; start + (size_t) span < n; start += (size_t) (span / 2))
    {
        double energy = 0.0;
        for (int j = 0; j < window; ++j)
            energy += (double) samples[start + (size_t) j] * samples[start + (size_t) j];
        frames.emplace_back (energy, start);
    }
    std::stable_sort (frames.begin(), frames.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    frames.resize (std::min (frames.size(), (size_t) framesRead));

    std::vector<double> estimates, dPrime, scratch;
    for (const auto& frame : frames)
    {
        sv::song::yin::normalisedDifference (samples.data() + frame.second, window, maxLag, dPrime, scratch);
        // A dip below the searched range means a pitch above it: its multiples further up
        // would otherwise read as a note an octave or more too low.
        bool tooHigh = false;
        for (int t = 2; t < minLag && !tooHigh; ++t)
            tooHigh = dPrime[(size_t) t] < dipThreshold;
        if (tooHigh)
            continue;

        int tau = -1;
        for (int t = minLag; t <= maxLag - 2; ++t)
            if (dPrime[(size_t) t] < dipThreshold)
            {
                tau = t;
                break;
            }
        if (tau < 0)
            continue;
        while (tau + 1 < maxLag && dPrime[(size_t) tau] > dPrime[(size_t) tau + 1])
            ++tau;
        // tau >= 1 here: dPrime[0] is 1, so a dip never starts at lag 0.
        const double offset =
            sv::song::yin::parabolicOffset (dPrime[(size_t) tau - 1], dPrime[(size_t) tau], dPrime[(size_t) tau + 1], 0.0);
        estimates.push_back (rate / (tau + offset));
    }

    if ((int) estimates.size() < framesToAgree)
        return 0.0;
    std::sort (estimates.begin(), estimates.end());
    const double median = estimates[estimates.size() / 2];
    const auto agreeing = std::count_if (estimates.begin(), estimates.end(),
                                         [median] (double f) { return std::abs (12.0 * std::log2 (f / median)) < agreeSemitones; });
    return agreeing >= framesToAgree ? median : 0.0;
}
} // namespace sv::song::analysis
