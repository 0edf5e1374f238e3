// One-shot pitch reading, which runs over many library samples in a row, and chop finding on a
// 30 s take.

#include "song/analysis/ChopFinder.h"
#include "song/analysis/OneNote.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** A plucked tone: three harmonics decaying over `seconds`, stereo. */
juce::AudioBuffer<float> pluck (double hz, double seconds, double rate)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * rate));
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float v = (float) (std::exp (-t / 0.6) * (0.5 * std::sin (2 * M_PI * hz * t) + 0.25 * std::sin (4 * M_PI * hz * t) +
                                                        0.12 * std::sin (6 * M_PI * hz * t)));
        b.setSample (0, i, v);
        b.setSample (1, i, v * 0.95f);
    }
    return b;
}

/** A sung-like take: a phrase of tones every 0.4 s at shifting pitches with breaths between. */
juce::AudioBuffer<float> take (double seconds, double rate)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * rate));
    b.clear();
    juce::Random random (9);
    const int step = (int) (0.4 * rate);
    for (int start = 0, k = 0; start + step <= b.getNumSamples(); start += step, ++k)
    {
        const double hz = 196.0 * std::pow (2.0, ((k * 5) % 12) / 12.0);
        for (int i = 0; i < (int) (0.3 * rate); ++i)
        {
            const double t = i / rate;
            float v = (float) (0.4 * std::min (1.0, t / 0.01) * std::sin (2 * M_PI * hz * t));
            if (k % 4 == 3)
                v = 0.2f * (random.nextFloat() * 2.0f - 1.0f);
            b.setSample (0, start + i, v);
            b.setSample (1, start + i, v);
        }
    }
    return b;
}

void BM_OneNoteRead (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const auto sample = pluck (110.0, 2.0, rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::onenote::read (sample, rate));
    state.SetLabel ("2 s one-shot");
}
BENCHMARK (BM_OneNoteRead)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);

void BM_ChopsFind (benchmark::State& state)
{
    const double rate = 48000.0;
    const auto audio = take (30.0, rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::chops::find (audio, rate));
    state.SetLabel ("30 s take");
}
BENCHMARK (BM_ChopsFind)->Unit (benchmark::kMillisecond);
} // namespace
