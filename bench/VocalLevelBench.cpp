// The re-rendered vocal's leveller over three minutes of a sung line with a burst each second
// (target: under 100 ms).

#include "song/render/VocalLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Times the leveller on 180 s of a 220 Hz tone with loud bursts, the same in both channels. The
// source is built once and copied into a work buffer before each pass.
juce::AudioBuffer<float> sungMinutes (int seconds)
{
    juce::AudioBuffer<float> b (2, seconds * 48000);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / 48000.0;
        // The first 2400 samples of each second peak at 0.4, the rest at 0.1.
        const double burst = std::fmod (t, 1.0) < 0.05 ? 4.0 : 1.0;
        const auto v = (float) (0.1 * burst * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}
} // namespace

static void BM_VocalLevelThreeMinutes (benchmark::State& state)
{
    const auto source = sungMinutes (180);
    juce::AudioBuffer<float> work (2, source.getNumSamples());
    for (auto _ : state)
    {
        state.PauseTiming();
        // Refilled outside the timing, as otherwise later passes would level audio that is already
        // levelled.
        work.makeCopyOf (source, true);
        state.ResumeTiming();
        sv::song::vocallevel::process (work, 48000.0, 3.0f, 40.0f, true);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
}
BENCHMARK (BM_VocalLevelThreeMinutes)->Unit (benchmark::kMillisecond);
