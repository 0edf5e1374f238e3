#include "audio/chain/ChainLimiter.h"
#include "audio/dsp/TruePeak.h"
#include "support/TruePeakMeter.h"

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

    // a target stands for the sample lag back and the peaks between it and the one before
    constexpr int lag = sv::truepeak::lag;
    const int span = r - lag;
    auto peaksOf = [&] (const std::vector<float>& x)
    {
        std::vector<float> padded ((size_t) (n + sv::truepeak::history), 0.0f), peaks ((size_t) n);
        for (int i = 0; i < n; ++i)
            padded[(size_t) (i + sv::truepeak::history)] = x[(size_t) i] * inputGain;
        for (int i = 0; i < n; ++i)
        {
            sv::truepeak::peaksBetween (padded.data() + i, 1, &peaks[(size_t) i]);
            peaks[(size_t) i] = std::max (peaks[(size_t) i], std::abs (padded[(size_t) (i + sv::truepeak::history - lag)]));
        }
        return peaks;
    };
    auto scaled = [&] (const std::vector<float>& x, int i) { return i < 0 ? 0.0f : x[(size_t) i] * inputGain; };
    const auto peaksLeft = peaksOf (in.l), peaksRight = peaksOf (in.r);
    std::vector<float> targets ((size_t) n), minima ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float peak = std::max (peaksLeft[(size_t) i], peaksRight[(size_t) i]);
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
        for (int k = i - span + 1; k <= i; ++k)
            sum += k < 0 ? 1.0 : (double) minima[(size_t) k];
        const float average = (float) (sum / span);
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

// The ceiling holds for the peaks a player rebuilds between samples, measured with a far finer
// oversampler than the limiter's own; material whose true peaks stay under it passes untouched.
TEST (ChainLimiter, TruePeaksStayUnderTheCeiling)
{
    const int n = 24000;
    auto make = [&] (auto sample)
    {
        Stereo s{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.l[(size_t) i] = sample (i, 0);
            s.r[(size_t) i] = sample (i, 1);
        }
        return s;
    };
    // Every case fades in and out, so the ends' own ringing is not what is measured. Full-band noise has much of its rebuilt peaks above 20
    // kHz, where a 4x estimate reads low as any meter of its kind does; music has little there, so noise is taken through [1 2 1] / 4
    // twice.
    auto musical = [] (Stereo s, bool filter = true)
    {
        for (auto* x : { &s.l, &s.r })
            for (int pass = 0; filter && pass < 2; ++pass)
                for (size_t i = x->size() - 1; i >= 2; --i)
                    (*x)[i] = 0.25f * (*x)[i] + 0.5f * (*x)[i - 1] + 0.25f * (*x)[i - 2];
        for (auto* x : { &s.l, &s.r })
            for (size_t i = 0; i < 480; ++i)
            {
                (*x)[i] *= (float) i / 480.0f;
                (*x)[x->size() - 1 - i] *= (float) i / 480.0f;
            }
        return s;
    };
    std::mt19937 rng (9);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    const double pi = 3.14159265358979;
    struct Case
    {
        const char* name;
        Stereo input;
        float gain, ceiling;
    };
    const Case cases[] = {
        // samples at 0.71 of the wave's crest: a sample-peak limiter at -1 dB never touches it
        { "quarter-rate sine", musical (make ([&] (int i, int) { return 1.2f * (float) std::sin (pi * 0.5 * i + pi / 4); }), false), 0.0f,
          -1.0f },
        { "bright sine", musical (make ([&] (int i, int c) { return 0.7f * (float) std::sin (2 * pi * 15000.0 * i / rate + c); }), false),
          6.0f, -1.0f },
        { "clipped noise", musical (make ([&] (int, int) { return std::clamp (noise (rng), -0.4f, 0.4f); })), 12.0f, -0.5f },
        { "noise", musical (make ([&] (int, int) { return noise (rng); })), 9.0f, -3.0f },
    };
    for (const auto& c : cases)
    {
        Params p;
        p.on = p.limitOn = true;
        p.limitGain = c.gain;
        p.limitCeiling = c.ceiling;
        p.limitRelease = 80.0f;
        ChainLimiter limiter;
        limiter.prepare (rate);
        auto s = c.input;
        for (int pos = 0; pos < n; pos += 512)
            limiter.process (s.l.data() + pos, s.r.data() + pos, std::min (512, n - pos), p);
        const float ceiling = 0.995f * std::pow (10.0f, c.ceiling / 20.0f);
        const float worst = std::max (fixtures::truePeak (s.l), fixtures::truePeak (s.r));
        EXPECT_LE (20.0f * std::log10 (worst / ceiling), 0.1f) << c.name;
    }

    // a 1 kHz tone whose true peak is 0.2 dB under the ceiling comes out delayed and nothing else
    Params p;
    p.on = p.limitOn = true;
    p.limitCeiling = -1.0f;
    const float amplitude = 0.995f * std::pow (10.0f, -1.2f / 20.0f);
    auto tone = make ([&] (int i, int) { return amplitude * (float) std::sin (2 * pi * 1000.0 * i / rate); });
    ChainLimiter limiter;
    limiter.prepare (rate);
    auto s = tone;
    EXPECT_EQ (limiter.process (s.l.data(), s.r.data(), n, p), 0.0f);
    const int lag = limiter.getLookahead();
    for (int i = lag; i < n; ++i)
        ASSERT_EQ (s.l[(size_t) i], tone.l[(size_t) (i - lag)]) << i;
}
