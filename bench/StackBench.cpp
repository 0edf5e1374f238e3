// Vocal stacks as the hub makes them (every voice of the kind, two at a time): a 30 s vocal's double
// and gospel choir, and a 3-minute vocal's choir.

#include "SungLine.h"

#include "song/render/StackRender.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> sungLine (double seconds)
{
    return svbench::sungLine (seconds, rate);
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
