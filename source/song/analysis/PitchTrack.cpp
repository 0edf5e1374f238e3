// The pitch tracker: YIN on a signal low-passed and decimated to about 16 kHz.

#include "song/analysis/PitchTrack.h"

#include "song/analysis/Yin.h"

#include <cmath>

namespace sv::song::inline analysis::tune
{
namespace
{
    constexpr double gateShare = 0.025;    // silence gate: share of the loudest sample
    constexpr double dipThreshold = 0.12;  // first dip below this wins
    constexpr double fallbackLimit = 0.25; // without a dip, the global minimum must be below this

    std::vector<float> lowPassDecimated (const std::vector<float>& x, double rate, int factor)
    {
        // Two one-pole low-passes at 5 kHz keep the decimation free of aliasing.
        const auto g = (float) (1.0 - std::exp (-31415.928 / rate));
        std::vector<float> y;
        y.reserve (x.size() / (size_t) factor + 1);
        float a = 0.0f, b = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            a += g * (x[i] - a);
            b += g * (a - b);
            if (i % (size_t) factor == 0)
                y.push_back (b);
        }
        return y;
    }

    double trackFrame (const float* y, int window, int minLag, int maxLag, double decimatedRate, std::vector<double>& dPrime,
                       std::vector<double>& scratch)
    {
        yin::normalisedDifference (y, window, maxLag, dPrime, scratch);

        int lag = -1;
        for (int t = minLag + 1; t <= maxLag - 1 && lag < 0; ++t)
            if (dPrime[(size_t) t] < dipThreshold && dPrime[(size_t) t] <= dPrime[(size_t) t - 1] &&
                dPrime[(size_t) t] <= dPrime[(size_t) t + 1])
                lag = t;

        if (lag < 0)
        {
            int best = minLag + 1;
            for (int t = minLag + 2; t <= maxLag; ++t)
                if (dPrime[(size_t) t] < dPrime[(size_t) best])
                    best = t;
            if (best >= maxLag || dPrime[(size_t) best] >= fallbackLimit)
                return 0.0;
            lag = best;
        }

        const double offset = yin::parabolicOffset (dPrime[(size_t) lag - 1], dPrime[(size_t) lag], dPrime[(size_t) lag + 1], 1e-12);
        const double frequency = decimatedRate / (lag + offset);
        return 69.0 + 12.0 * std::log2 (frequency / 440.0);
    }

    void cleanUp (std::vector<double>& p)
    {
        const auto n = p.size();
        if (n < 3)
            return;
        for (size_t m = 1; m + 1 < n; ++m)
        {
            const double prev = p[m - 1], next = p[m + 1];
            double& cur = p[m];
            if (cur <= 0.0)
            {
                if (prev > 0.0 && next > 0.0 && std::abs (prev - next) < 1.0)
                    cur = (prev + next) * 0.5;
            }
            else if (prev <= 0.0 && next <= 0.0)
            {
                cur = 0.0;
            }
            else if (prev > 0.0 && next > 0.0 && std::abs (next - cur) < 1.0)
            {
                // The new pitch holds on into the next frame: a real leap (or the end of a stray
                // frame before it), not a one-frame octave error. Folding it would drag every
                // later frame of the note along, an octave off.
            }
            else
            {
                const double ref = prev > 0.0 ? prev : next;
                if (std::abs (cur - ref - 12.0) < 1.0)
                    cur -= 12.0;
                else if (std::abs (cur - ref + 12.0) < 1.0)
                    cur += 12.0;
            }
        }
    }
} // namespace

std::vector<double> track (const std::vector<float>& samples, double rate, int hop)
{
    if (hop <= 0)
        return {};
    std::vector<double> pitch (samples.size() / (size_t) hop, 0.0);

    // Below 1 kHz the lag range and window collapse to nothing: no pitch can be read.
    if (!(rate >= 1000.0) || pitch.empty())
        return pitch;

    const int factor = std::max (1, (int) std::round (rate / 16000.0));
    const auto y = lowPassDecimated (samples, rate, factor);
    const double r = rate / factor;
    const int maxLag = (int) (r / 70.0);
    const int minLag = (int) (r / 1000.0);
    const int window = (int) (0.032 * r);

    float loudest = 0.0f;
    for (auto v : y)
        loudest = std::max (loudest, std::abs (v));
    const double gate = gateShare * loudest;

    std::vector<double> dPrime, scratch;
    for (size_t i = 0; i < pitch.size(); ++i)
    {
        const auto s = (size_t) ((double) i * hop / factor);
        if (s + (size_t) maxLag + (size_t) window >= y.size())
            break;

        double energy = 0.0;
        for (int l = 0; l < window; ++l)
            energy += (double) y[s + (size_t) l] * y[s + (size_t) l];
        if (std::sqrt (energy / window) < gate)
            continue;

        pitch[i] = trackFrame (y.data() + s, window, minLag, maxLag, r, dPrime, scratch);
    }

    cleanUp (pitch);
    return pitch;
}
} // namespace sv::song::analysis::tune
