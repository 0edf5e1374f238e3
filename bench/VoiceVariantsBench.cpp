// The voice cards' five voices from one recording: a 30 s, 48 kHz sung take (the most the maker
// reads), each row on its own and all five as the worker makes them, on one core.

#include "SungLine.h"

#include "song/render/VoiceVariants.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
} // namespace

static void BM_VoiceVariantRow (benchmark::State& state) // argument: the row, Deep to Airy
{
    static const auto take = svbench::sungLine (30.0, rate);
    const auto& row = sv::song::variants::all()[(size_t) state.range (0)];
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::variants::make (take, rate, row));
    state.SetLabel (row.name);
}
BENCHMARK (BM_VoiceVariantRow)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_VoiceVariantsAllFive (benchmark::State& state)
{
    static const auto take = svbench::sungLine (30.0, rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::variants::make (take, rate));
}
BENCHMARK (BM_VoiceVariantsAllFive)->Unit (benchmark::kMillisecond)->Iterations (1);
