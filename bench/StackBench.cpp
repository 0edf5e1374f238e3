// Vocal stacks as the hub makes them (every voice of the kind, two at a time): a 30 s vocal's double
// and gospel choir, and a 3-minute vocal's choir.

#include "song/render/StackRender.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

/** A sung line: notes a scale step apart with vibrato, and a breath every four seconds. */
juce::AudioBuffer<float> sungLine (double seconds)
{
    static const int steps[] = { 57, 60, 64, 62, 60, 59 };
    juce::AudioBuffer<float> line (1, (int) (seconds * rate));
    auto* x = line.getWritePointer (0);
    double phase = 0.0;
    for (int i = 0; i < line.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double note = steps[(int) (t * 2.0) % 6] + 0.2 * std::sin (t * 33.0);
        phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) / rate;
        const double breath = std::fmod (t, 4.0) < 3.7 ? 1.0 : 0.0;
        x[i] = (float) (breath * 0.3 * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
    }
    return line;
}
} // namespace

static void BM_Stack (benchmark::State& state) // arguments: seconds of vocal, kind
{
    const auto line = sungLine ((double) state.range (0));
    const auto tuning = sv::song::stack::tuningFor (0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::stack::renderStack (line, rate, (int) state.range (1), tuning, 2));
}
BENCHMARK (BM_Stack)->Args ({ 30, 0 })->Args ({ 30, 3 })->Args ({ 180, 3 })->Unit (benchmark::kMillisecond)->Iterations (1);
