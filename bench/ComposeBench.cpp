#include "song/Generate.h"
#include "song/SongTarget.h"

#include <benchmark/benchmark.h>

namespace
{
sv::song::Profile reference()
{
    sv::song::Profile p;
    p.valid = true;
    p.bpm = 96.0;
    p.busy = 0.55f;
    p.hasPattern = true;
    p.kickPattern[0] = 1.0f;
    p.snarePattern[4] = 1.0f;
    p.hatPattern[2] = 0.8f;
    const char* labels[] = { "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" };
    for (auto* label : labels)
    {
        sv::song::RefSection s;
        s.name = label;
        s.bars = 16;
        s.energy = 0.5f;
        s.chordRoots = { 0, 5, 7, 9, 0, 5, 7, 9 };
        p.sections.push_back (s);
    }
    return p;
}
} // namespace

static void BM_ChooseTarget (benchmark::State& state)
{
    const auto profile = state.range (0) != 0 ? reference() : sv::song::Profile {};
    sv::Weather weather;
    sv::song::Options options;
    for (auto _ : state)
    {
        ++options.seed;
        benchmark::DoNotOptimize (sv::song::chooseTarget (profile, weather, options));
    }
}
BENCHMARK (BM_ChooseTarget)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_GenerateFullSong (benchmark::State& state)
{
    const auto profile = state.range (0) != 0 ? reference() : sv::song::Profile {};
    sv::Weather weather;
    sv::song::Options options;
    options.style = sv::song::trap; // the busiest drums
    for (auto _ : state)
    {
        ++options.seed;
        benchmark::DoNotOptimize (sv::song::generate (profile, weather, options));
    }
}
BENCHMARK (BM_GenerateFullSong)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
