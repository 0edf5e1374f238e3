/*
 * Checks the effect chain on its own by feeding it silent pads, plus at most a one-sample impulse
 * on the drop bus, and measuring what comes out. The rig owns the chain and the settings it reads,
 * and hands them over again with every chunk. Consecutive runs on one rig continue from the same
 * effect state, so a test changes a setting between runs to observe the transition. The
 * measurements look for an echo's position, a noise level or a peak.
 */
#include "audio/engine/EngineEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int chunk = sv::EngineEffects::maxChunk;

/** Drives the effect chain alone, chunk by chunk, with an optional impulse into the drop bus. */
struct EffectsRig
{
    sv::EngineEffects fx;
    sv::EngineParams params;
    sv::Weather weather;
    double tempo = 120.0;
    bool playing = true;

    // These settings start at zero so that a test hears just what it turns up. Echo is not among
    // them and keeps its default until a test sets it.
    EffectsRig()
    {
        fx.prepare (48000.0);
        weather.rain = 0.0f;
        weather.wind = 0.0f;
        weather.humidity = 0.0f;
        params.atmos = 0.0f;
        params.nostalgia = 0.0f;
        params.space = 0.0f;
        params.shimmer = 0.0f;
        params.bass = 0.0f;
    }

    /** Runs n samples; the first sample of the drop bus carries `impulse`. Returns left then right. */
    std::pair<std::vector<float>, std::vector<float>> run (int n, float impulse = 0.0f)
    {
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int c = 0; c < n; c += chunk)
        {
            // The last chunk is shortened when n is not a multiple of the chunk size, which keeps
            // the writes inside the n-sample outputs.
            const int len = std::min (chunk, n - c);
            // The buses are zeroed anew for each chunk, so the impulse enters once per run and
            // does not repeat.
            float padL[chunk] = {}, padR[chunk] = {}, dropL[chunk] = {}, dropR[chunk] = {};
            if (c == 0)
                dropL[0] = dropR[0] = impulse;
            sv::EngineEffects::ChunkInput in;
            in.params = &params;
            in.weather = &weather;
            in.profile = &sv::profileFor (0);
            in.playing = playing;
            in.tempo = tempo;
            in.padL = padL;
            in.padR = padR;
            in.dropL = dropL;
            in.dropR = dropR;
            fx.processChunk (in, left.data() + c, right.data() + c, len);
        }
        return { std::move (left), std::move (right) };
    }
};

// Covers the half-open range from `from` to `to`; `from` must not exceed `to`, because the
// difference is unsigned. An empty range gives 0, since the divisor is at least 1.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

TEST (EngineEffects, TheEchoRepeatsADottedEighthLater)
{
    // A dotted eighth is three quarters of a beat: 0.75 * 60 / 120 = 0.375 s. At 10 BPM that would
    // be 4.5 s, so the last case exercises the limit.
    const struct
    {
        double bpm, seconds;
    } cases[] = { { 120.0, 0.375 }, { 30.0, 1.5 }, { 10.0, 2.9 } }; // at most 2.9 s
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        EffectsRig rig;
        rig.tempo = c.bpm;
        rig.params.echo = 1.0f;
        const auto [left, right] = rig.run ((int) (48000 * (c.seconds + 0.5)), 1.0f);
        // The left line's first repeat, after the tape stage's 4 ms.
        const size_t expected = (size_t) std::llround (c.seconds * 48000.0 + 0.004 * 48000.0);
        // At 120 BPM the repeat is expected at 18000 + 192 = 18192, so the search starts at 16192,
        // well clear of the impulse at sample 0.
        size_t loudest = expected - 2000;
        for (size_t i = expected - 2000; i < expected + 2000; ++i)
            if (std::abs (left[i]) > std::abs (left[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) loudest, (double) expected, 48.0); // within 1 ms (wow and the low-pass smear it)
        EXPECT_GT (std::abs (left[loudest]), 0.01f);
    }
}

TEST (EngineEffects, NoAtmosphereAndNoNostalgiaLeaveSilenceSilent)
{
    EffectsRig rig;
    rig.weather.rain = 20.0f;
    rig.weather.wind = 60.0f;
    const auto [left, right] = rig.run (48000);
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    // Rain and wind are strong here, yet the comparison is exact: with atmos at zero not even a
    // trace may leak through.
    EXPECT_EQ (peak, 0.0f);

    rig.params.nostalgia = 1.0f; // hiss and crackle
    const auto [l2, r2] = rig.run (48000);
    EXPECT_GT (rms (l2, 0, l2.size()), 1.0e-4);
}

TEST (EngineEffects, RainAndWindFadeOutAfterPlayingStops)
{
    EffectsRig rig;
    rig.weather.rain = 20.0f;
    rig.weather.wind = 60.0f;
    rig.params.atmos = 1.0f;
    rig.run (48000 * 3);
    const auto playingNoise = rig.run (24000).first;
    rig.playing = false;
    const auto fading = rig.run (48000 * 9).first;
    const double during = rms (playingNoise, 0, playingNoise.size());
    EXPECT_GT (during, 1.0e-3);
    // A fade with a 1.5 s time constant is still at about 94% after these first 0.1 s, so half the
    // level leaves ample room.
    EXPECT_GT (rms (fading, 0, 4800), 0.5 * during) << "no sudden cut";
    // it glides out with a 1.5 s time constant
    EXPECT_NEAR (rms (fading, 48000 * 3 / 2 - 2400, 48000 * 3 / 2 + 2400) / during, std::exp (-1.0), 0.1);
    // After 8 s the same fade is down to exp (-8 / 1.5), about 0.5%, below the 2% allowed.
    EXPECT_LT (rms (fading, 48000 * 8, 48000 * 9), 0.02 * during);
}

TEST (EngineEffects, OutputGainAndSoftClip)
{
    EffectsRig rig;
    rig.params.gain = 6.0f;
    const auto [left, right] = rig.run (4800, 50.0f); // a huge impulse
    for (float x : left)
        ASSERT_LE (std::abs (x), 1.0f);
    // The same chain runs on with its earlier state, and the result must be exact zeros, not just
    // very small values.
    rig.params.gain = -100.0f;
    const auto [quiet, quietR] = rig.run (4800, 1.0f);
    for (float x : quiet)
        ASSERT_EQ (x, 0.0f);
}
} // namespace
