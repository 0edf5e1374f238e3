#include "audio/chain/ChainLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using sv::chain::ChainLimiter;
using sv::chain::Params;

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> l, r;
};

/** The limiter written the plain way: every window minimum and every average summed afresh. */
Stereo referenceLimit (const Stereo& in, const Params& p)
{
    const int n = (int) in.l.size();
    const int r = std::max (8, (int) std::lround (rate * 0.0015));
    const float inputGain = std::pow (10.0f, std::clamp (p.limitGain, 0.0f, 18.0f) / 20.0f);
    const float ceiling = 0.995f * std::pow (10.0f, std::clamp (p.limitCeiling, -6.0f, 0.0f) / 20.0f);
    const double releaseSeconds = std::clamp (p.limitRelease, 10.0f, 800.0f) / 1000.0;
    const float release = (float) std::exp (-1.0 / (releaseSeconds * rate));
    const float slow = (float) std::exp (-1.0 / (4.0 * releaseSeconds * rate));

    auto scaled = [&] (const std::vector<float>& x, int i) { return i < 0 ? 0.0f : x[(size_t) i] * inputGain; };
    auto peakAt = [&] (const std::vector<float>& x, int i)
    {
        const float p0 = scaled (x, i - 2), p1 = scaled (x, i - 1), p2 = scaled (x, i);
        float peak = std::abs (p2);
        for (float t : { 0.25f, 0.5f, 0.75f })
            peak = std::max (peak, std::abs (0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p2) * t * t +
                                                     (3.0f * p1 - p0 - 3.0f * p2 + p2) * t * t * t)));
        return peak;
    };
    std::vector<float> targets ((size_t) n), minima ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float peak = std::max (peakAt (in.l, i), peakAt (in.r, i));
        targets[(size_t) i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    Stereo out{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    float gain = 1.0f, slowGain = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        float windowMin = 1.0f;
        for (int k = std::max (0, i - r + 1); k <= i; ++k)
            windowMin = std::min (windowMin, targets[(size_t) k]);
        minima[(size_t) i] = windowMin;
        double sum = 0.0;
        for (int k = i - r + 1; k <= i; ++k)
            sum += k < 0 ? 1.0 : (double) minima[(size_t) k];
        const float average = (float) (sum / r);
        if (gain > average)
            gain = average;
        else
        {
            slowGain = slow * slowGain + (1.0f - slow) * gain;
            gain = average + (gain - average) * (slowGain < 0.8f ? slow : release);
        }
        gain = std::min (gain, 1.0f);
        out.l[(size_t) i] = std::clamp (scaled (in.l, i - r) * gain, -ceiling, ceiling);
        out.r[(size_t) i] = std::clamp (scaled (in.r, i - r) * gain, -ceiling, ceiling);
    }
    return out;
}

/** Quiet stretches long enough to settle, bursts over the ceiling, and a long loud held note. */
Stereo burstsAndRests (unsigned seed)
{
    const int n = (int) (1.5 * rate);
    Stereo s{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.08f);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double phase = std::fmod (t, 0.25);
        float level = phase < 0.03 ? 4.0f : 1.0f; // a 30 ms burst every 250 ms
        if (t > 0.9 && t < 1.2)
            level = 3.0f; // held above the ceiling long enough for the slow release
        const float tone = (float) std::sin (2.0 * 3.14159265358979 * 330.0 * t);
        s.l[(size_t) i] = level * (0.2f * tone + noise (rng));
        s.r[(size_t) i] = level * (0.15f * tone + noise (rng));
    }
    return s;
}
} // namespace

// The limiter skips its window bookkeeping while nothing is limited; with any block size it must
// still give what the plain sample-by-sample form gives, through bursts, rests and long holds.
TEST (ChainLimiter, MatchesThePlainFormAtAnyBlockSize)
{
    struct Case
    {
        float gain, ceiling, release;
        unsigned seed;
    };
    const Case cases[] = { { 0.0f, -1.0f, 120.0f, 1 }, { 12.0f, -3.0f, 40.0f, 2 }, { 6.0f, 0.0f, 800.0f, 3 }, { 18.0f, -6.0f, 10.0f, 4 } };
    for (const auto& c : cases)
    {
        Params p;
        p.on = p.limitOn = true;
        p.limitGain = c.gain;
        p.limitCeiling = c.ceiling;
        p.limitRelease = c.release;
        const auto input = burstsAndRests (c.seed);
        const auto expected = referenceLimit (input, p);
        for (int block : { 256, 37, 1, 4096 })
        {
            SCOPED_TRACE (testing::Message() << "gain " << c.gain << " ceiling " << c.ceiling << " block " << block);
            ChainLimiter limiter;
            limiter.prepare (rate);
            auto s = input;
            const int n = (int) s.l.size();
            for (int pos = 0; pos < n; pos += block)
                limiter.process (s.l.data() + pos, s.r.data() + pos, std::min (block, n - pos), p);
            float worst = 0.0f;
            for (size_t i = 0; i < s.l.size(); ++i)
                worst = std::max ({ worst, std::abs (s.l[i] - expected.l[i]), std::abs (s.r[i] - expected.r[i]) });
            EXPECT_LT (worst, 1e-6f);
        }
    }
}
