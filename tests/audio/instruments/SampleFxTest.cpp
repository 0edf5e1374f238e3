/*
 * Runs SampleFx over whole signals in blocks and compares the result with a reference filter, with
 * expected echo positions or with a differently blocked run. The effect takes a dry pair, which it
 * overwrites with its output, and a send pair that it only reads. It keeps state between blocks,
 * so a comparison needs a new instance for each run, prepared before its first block.
 */
#include "audio/instruments/SampleFx.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (int n, float value = 0.0f) : l ((size_t) n, value), r ((size_t) n, value) {}
};

// The same seed gives the same signal. Left and right draw in turn from one generator, so the
// channels differ.
Stereo noise (int n, unsigned seed)
{
    Stereo s (n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.3f, 0.3f);
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] = d (rng);
        s.r[(size_t) i] = d (rng);
    }
    return s;
}

// The dry signal is taken by value because processing overwrites it, and that copy is the result.
// The prepared size and the block size are separate so that a test can send blocks larger than
// prepared.
Stereo runFx (Stereo dry, const Stereo& send, const sv::SampleFxSettings& settings, int prepared, int block)
{
    sv::SampleFx fx;
    fx.prepare (48000.0, prepared);
    const int n = (int) dry.l.size();
    for (int pos = 0; pos < n; pos += block)
    {
        const int count = std::min (block, n - pos);
        fx.process (dry.l.data() + pos, dry.r.data() + pos, send.l.data() + pos, send.r.data() + pos, count, settings);
    }
    return dry;
}
} // namespace

TEST (SampleFx, NeutralSettingsOnlyApplyTheOpenWarmthFilter)
{
    const auto input = noise (4800, 1);
    const auto out = runFx (input, Stereo (4800), {}, 512, 512);

    // The reference filters carry state, so there is one for each channel and both must see the
    // samples in order from the first.
    sv::StateVariableFilter left, right;
    left.setCutoff (20000.0f, 1.6666666f, 48000.0);
    right.setCutoff (20000.0f, 1.6666666f, 48000.0);
    for (size_t i = 0; i < 4800; ++i)
    {
        ASSERT_NEAR (out.l[i], left.lowPass (input.l[i]), 1e-6f) << i;
        ASSERT_NEAR (out.r[i], right.lowPass (input.r[i]), 1e-6f) << i;
    }
}

TEST (SampleFx, EchoFollowsTheTempoAndPingPongs)
{
    // The echo time is three quarters of a beat: 0.375 s or 18000 frames at 120 BPM, and 1.125 s
    // or 54000 at 40. At 20 BPM it would be 108000, so the expected 54000 shows the time being
    // capped.
    for (auto [bpm, expected] : { std::pair{ 120.0, 18000 }, std::pair{ 20.0, 54000 }, std::pair{ 40.0, 54000 } })
    {
        sv::SampleFxSettings settings;
        settings.echo = 1.0f;
        settings.bpm = bpm;
        Stereo dry (60000), send (60000);
        send.l[0] = send.r[0] = 1.0f;
        const auto out = runFx (dry, send, settings, 512, 512);
        auto peakAround = [] (const std::vector<float>& x, int at)
        {
            float m = 0.0f;
            for (int i = at - 5; i < at + 60; ++i)
                m = std::max (m, std::abs (x[(size_t) i]));
            return m;
        };
        EXPECT_GT (peakAround (out.l, expected), 0.3f) << bpm;
        // This window ends 140 frames before the expected repeat, so it shows that nothing arrives
        // early.
        EXPECT_LT (peakAround (out.l, expected - 200), 1e-3f) << bpm;
        EXPECT_LT (peakAround (out.r, expected), 1e-3f) << bpm << ": the first repeat is on the left only";
    }
}

TEST (SampleFx, MutedGainAndOversizeBlocks)
{
    sv::SampleFxSettings muted;
    // A gain of -100 dB counts as fully off, so the output must be exactly zero, reverb included,
    // and not just very quiet.
    muted.gainDb = -100.0f;
    muted.space = 1.0f;
    muted.nostalgia = 0.5f;
    const auto silent = runFx (noise (2048, 2), noise (2048, 3), muted, 512, 512);
    for (auto v : silent.l)
        ASSERT_EQ (v, 0.0f);

    // a block twice the prepared size is processed in pieces, exactly like two blocks
    sv::SampleFxSettings busy;
    busy.warmth = 0.6f;
    busy.echo = 0.5f;
    busy.space = 0.7f;
    busy.shimmer = 1.0f;
    const auto input = noise (1024, 4), send = noise (1024, 5);
    const auto oneCall = runFx (input, send, busy, 512, 1024);
    const auto twoCalls = runFx (input, send, busy, 512, 512);
    EXPECT_EQ (oneCall.l, twoCalls.l);
    // Without this check the comparison above would also pass if the effects did nothing.
    EXPECT_NE (oneCall.l, input.l);
}

TEST (SampleFx, EverythingOnStaysFiniteAndAllocatesNothing)
{
    sv::SampleFx fx;
    fx.prepare (44100.0, 256);
    sv::SampleFxSettings all;
    all.warmth = all.echo = all.space = all.nostalgia = 1.0f;
    all.shimmer = 3.0f;
    all.atmos = 2.0f;
    all.gainDb = 6.0f;
    auto dry = noise (256, 6), send = noise (256, 7);
    svtest::ScopedAllocationCount allocations;
    for (int block = 0; block < 400; ++block)
    {
        // The dry buffers are never refilled, so each block's output is the next block's input.
        // Any growth would build up over the 400 rounds and break the limit of 100.
        fx.process (dry.l.data(), dry.r.data(), send.l.data(), send.r.data(), 256, all);
        for (size_t i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (dry.l[i]) && std::isfinite (dry.r[i]) && std::abs (dry.l[i]) < 100.0f);
    }
    EXPECT_EQ (allocations.count(), 0u);
}
