/*
 * Times one getStatus call on a job holding 16 tracks, including the release of the returned
 * status. The benchmark's argument is the number of silent spans per track, so its two runs show
 * how the cost grows with the gaps.
 */
#include "song/job/SongJob.h"

#include <benchmark/benchmark.h>

namespace
{
/** The editor polls getStatus about 30 times a second: 16 busy tracks, each heard with many gaps. */
void BM_SongJobGetStatus (benchmark::State& state)
{
    sv::song::Song song;
    song.title = "busy";
    for (int s = 0; s < 8; ++s)
        song.sections.push_back ({ "section", s * 8, 8, 0.5f });
    std::vector<sv::song::SongJob::TrackInfo> infos;
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t);
        for (int i = 0; i < 1250; ++i)
            p.notes.push_back ({ i * 0.25, 0.25, 40 + i % 30, 0.8f });
        song.parts.push_back (p);

        sv::song::SongJob::TrackInfo info;
        info.name = p.name;
        info.source = "splice: some pack loop " + juce::String (t);
        // Spans of 128 start every 512, so they stay apart instead of joining into one; with 256
        // per track the job holds 4,096.
        for (int span = 0; span < (int) state.range (0); ++span)
            info.silent.add (span * 512, span * 512 + 128);
        for (int split = 0; split < 16; ++split)
            info.splits.insert (split * 4096);
        infos.push_back (info);
    }

    sv::song::SongJob job;
    job.openSong (song, infos, {});
    for (auto _ : state)
        benchmark::DoNotOptimize (job.getStatus());
}
BENCHMARK (BM_SongJobGetStatus)->Arg (16)->Arg (256)->Unit (benchmark::kMicrosecond);
} // namespace
