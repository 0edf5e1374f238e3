/*
 * Times the limiter and the matching EQ on seeded stereo noise. Both work in place, so each pass
 * starts from a fresh copy of an untouched source. The limiter is measured on whole buffers, to
 * show how the cost grows with length, and on a run of short blocks through one limiter that is
 * prepared once.
 */
#include "audio/dsp/Limiter.h"
#include "song/render/MatchEq.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// The fixed seed gives the same noise on each run. With a deviation of 0.4, roughly one sample in
// eighty lies beyond full scale even before any gain.
juce::AudioBuffer<float> programNoise (int n)
{
    juce::AudioBuffer<float> b (2, n);
    std::mt19937 rng (5);
    std::normal_distribution<float> dist (0.0f, 0.4f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, dist (rng));
    return b;
}
} // namespace

// Throughput in samples per second; should be linear in the length.
static void BM_LimiterSeconds (benchmark::State& state)
{
    const int n = (int) state.range (0) * 48000;
    auto source = programNoise (n);
    sv::Limiter limiter;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto b = source;
        limiter.prepare (48000.0, -1.0f);
        state.ResumeTiming();
        limiter.process (b.getWritePointer (0), b.getWritePointer (1), n, 6.0f);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    // Counts stereo frames, not single samples: arg 10 adds 480,000 a pass. If the cost is linear,
    // args 10 and 60 show the same rate.
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_LimiterSeconds)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);

// One 512-sample stereo block at a time, as the audio callback runs it: arg 6 limits hard throughout,
// -12 stays well under the ceiling (the peak estimates are skipped).
static void BM_LimiterBlock (benchmark::State& state)
{
    constexpr int block = 512;
    const int n = 10 * 48000;
    auto source = programNoise (n);
    sv::Limiter limiter;
    limiter.prepare (48000.0, -1.0f);
    juce::AudioBuffer<float> b (2, block);
    int position = 0;
    for (auto _ : state)
    {
        b.copyFrom (0, 0, source, 0, position, block);
        b.copyFrom (1, 0, source, 1, position, block);
        limiter.process (b.getWritePointer (0), b.getWritePointer (1), block, (float) state.range (0));
        benchmark::DoNotOptimize (b.getReadPointer (0));
        // The modulo keeps position + block within the source. The last full step, 479232 + 512 =
        // 479744, wraps to 256, so the second round reads blocks offset by half a block.
        position = (position + block) % (n - block);
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_LimiterBlock)->Arg (6)->Arg (-12);

static void BM_MatchEqFourMinuteMix (benchmark::State& state)
{
    const int n = 240 * 48000;
    auto source = programNoise (n);
    std::array<float, 10> gains{ 2.0f, -1.0f, 0.5f, 0.0f, -2.0f, 1.0f, 3.0f, -0.5f, 1.5f, 2.5f };
    for (auto _ : state)
    {
        state.PauseTiming();
        auto b = source;
        state.ResumeTiming();
        // Construction and setup are inside the timing, so the result is the cost of the whole EQ
        // step; only the copy of the mix is left out.
        sv::song::MatchEq eq;
        eq.setup (gains, 48000.0);
        eq.process (b, n);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
}
BENCHMARK (BM_MatchEqFourMinuteMix)->Unit (benchmark::kMillisecond)->Iterations (3);
