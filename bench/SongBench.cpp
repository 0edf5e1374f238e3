/*
 * Times copying a song of 16 parts with 1,250 notes each, 20,000 in all, including the destruction
 * of the copy.
 */
#include "song/model/Song.h"

#include <benchmark/benchmark.h>

static void BM_SongCopy (benchmark::State& state)
{
    sv::song::Song song;
    song.parts.resize (16);
    for (auto& p : song.parts)
        for (int i = 0; i < 1250; ++i)
            p.notes.push_back ({ i * 0.25, 0.25, 36 + i % 24, 0.8f });
    for (auto _ : state)
    {
        auto copy = song;
        benchmark::DoNotOptimize (copy);
    }
}
BENCHMARK (BM_SongCopy)->Unit (benchmark::kMillisecond);
