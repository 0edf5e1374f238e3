// A whole song written end to end through the song job, from a fixed sample library and seed: the
// time of each stage (compose, pick, cut, layers, render, publish), the song's length, how many
// times real time the write ran at, and the process's peak memory. The library is the folder in
// SV_TEST_LIBRARY, listened to once before the first write (features cached in a scratch app folder).

#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <thread>

namespace
{
using namespace sv::song;

// The 20 ms steps are coarse, but they don't reach the reported time, which comes from the
// writer's own timings.
template <typename Pred> void waitUntil (Pred pred)
{
    while (!pred())
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
}

double peakMegabytes()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process so far, so a
    // benchmark that runs second can't report less than the first one did.
    return (double) usage.ru_maxrss / 1024.0;
}

void writeWholeSong (benchmark::State& state, bool useLibrary)
{
    const juce::File root (juce::SystemStats::getEnvironmentVariable ("SV_TEST_LIBRARY", {}));
    // Checked before anything is created, and only for the library variant; the built-in one runs
    // without the variable.
    if (useLibrary && (root == juce::File() || !root.isDirectory()))
    {
        state.SkipWithError ("set SV_TEST_LIBRARY to a sample folder");
        return;
    }

    // The unique name gives every run an empty app folder, so no features cached by an earlier run
    // shorten the listening.
    const auto app = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-write-" + juce::Uuid().toString());
    {
        // The block ends the job and its work object before the app folder is deleted below.
        SongJobWork work ({ app });
        SongJob job (work.hooks());
        job.start();
        if (useLibrary)
        {
            job.rescanLibrary ({ root });
            waitUntil (
                [&]
                {
                    // Both have to hold: after the scan there may still be files left to listen
                    // to, and that work would otherwise overlap the first timed write.
                    auto s = job.getStatus();
                    return !s.scanning && s.toHearCount == 0;
                });
        }

        SongWriter::Timings sum;
        double songSeconds = 0.0;
        for (auto _ : state)
        {
            SongJob::WriteRequest request;
            request.options.seed = 7;
            request.useMySamples = useLibrary;
            // Taken before the submit, so a write that finishes quickly still counts as newer than
            // this number.
            const int before = work.writer().requestsFinished();
            job.submitWrite (request);
            waitUntil ([&] { return work.writer().requestsFinished() > before; });

            const auto status = job.getStatus();
            // A finished request may also be a failed one, so the stage decides whether its
            // timings are used.
            if (status.stage != sv::song::job::done)
            {
                state.SkipWithError (status.message.toRawUTF8());
                break;
            }
            const auto& t = work.writer().lastTimings();
            sum.compose += t.compose;
            sum.pick += t.pick;
            sum.cut += t.cut;
            sum.layers += t.layers;
            sum.render += t.render;
            sum.publish += t.publish;
            sum.total += t.total;
            const auto song = job.openSongCopy();
            const auto& last = song.sections.back();
            // The end of the last section is the song's length: a start at bar 64 with 4 bars at
            // 90 bpm gives 68 * 4 * 60 / 90, about 181 s. It needs at least one section.
            songSeconds = (last.startBar + last.bars) * 4.0 * 60.0 / song.bpm;
            state.SetIterationTime (t.total);
        }

        // At least 1, so that a loop that ended before completing a pass doesn't divide by zero.
        const auto n = (double) std::max<benchmark::IterationCount> (1, state.iterations());
        state.counters["compose_s"] = sum.compose / n;
        state.counters["pick_s"] = sum.pick / n;
        state.counters["cut_s"] = sum.cut / n;
        state.counters["layers_s"] = sum.layers / n;
        state.counters["render_s"] = sum.render / n;
        state.counters["publish_s"] = sum.publish / n;
        state.counters["song_s"] = songSeconds;
        // The seed is the same for each pass, so the last song's length stands for all of them:
        // two 180 s songs written in 120 s give 180 * 2 / 120 = 3.
        state.counters["x_realtime"] = sum.total > 0.0 ? songSeconds * n / sum.total : 0.0;
        state.counters["peak_MB"] = peakMegabytes();
    }
    app.deleteRecursively();
}

void BM_WriteSongFromLibrary (benchmark::State& state)
{
    writeWholeSong (state, true);
}
void BM_WriteSongBuiltIn (benchmark::State& state)
{
    writeWholeSong (state, false);
}
} // namespace

// Manual time makes the reported figure the t.total handed to SetIterationTime, which leaves out
// the polling and the status copies.
BENCHMARK (BM_WriteSongFromLibrary)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_WriteSongBuiltIn)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
