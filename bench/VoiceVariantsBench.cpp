// The voice cards' five voices from one recording: a 30 s, 48 kHz sung take (the most the maker
// reads), each row on its own and all five as the worker makes them, on one core.

#include "song/render/VoiceVariants.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

/** A sung line: notes a scale step apart with vibrato, and a breath every four seconds. */
juce::AudioBuffer<float> sungTake (double seconds)
{
    static const int steps[] = { 57, 60, 64, 62, 60, 59 };
    juce::AudioBuffer<float> take (1, (int) (seconds * rate));
    auto* x = take.getWritePointer (0);
    double phase = 0.0;
    for (int i = 0; i < take.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double note = steps[(int) (t * 2.0) % 6] + 0.2 * std::sin (t * 33.0);
        phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) / rate;
        const double breath = std::fmod (t, 4.0) < 3.7 ? 1.0 : 0.0;
        x[i] = (float) (breath * 0.3 * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
    }
    return take;
}
} // namespace

static void BM_VoiceVariantRow (benchmark::State& state) // argument: the row, Deep to Airy
{
    static const auto take = sungTake (30.0);
    const auto& row = sv::song::variants::all()[(size_t) state.range (0)];
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::variants::make (take, rate, row));
    state.SetLabel (row.name);
}
BENCHMARK (BM_VoiceVariantRow)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_VoiceVariantsAllFive (benchmark::State& state)
{
    static const auto take = sungTake (30.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::variants::make (take, rate));
}
BENCHMARK (BM_VoiceVariantsAllFive)->Unit (benchmark::kMillisecond)->Iterations (1);
