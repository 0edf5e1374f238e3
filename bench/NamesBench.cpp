// The sources panel's pack rows over a large library, and the one-shot picker of a song's hook and
// 808 over the test sample library (SV_TEST_LIBRARY).

#include "song/library/WordSearch.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace sv::song;

// Only makes the path. The random suffix keeps runs at the same time apart, and the caller creates
// and deletes the folder.
juce::File scratchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String (name) + "-" + juce::Uuid().toString());
}

/** packRows on 20,000 entries in 300 packs of three sources; maxLockWaitMs is the longest another
    thread waited for the job lock meanwhile. */
void BM_PackRowsTwentyThousand (benchmark::State& state)
{
    const auto app = scratchFolder ("sv-bench-packs");
    app.createDirectory();
    SongJobWork work ({ app, {}, {} });
    SongJob job (work.hooks());
    Library library;
    const char* roots[] = { "/m/Splice/Samples/", "/m/WAVS/Samples/", "/m/mine/" };
    for (int i = 0; i < 20000; ++i)
    {
        LibraryEntry e;
        e.pack = "Pack " + juce::String (i % 300);
        // 300 is a multiple of 3, so a pack number stays under one root: entries 1, 301 and 601
        // are all Pack 1 in the second root. That gives 300 packs, 100 under each root, with 66 or
        // 67 entries each.
        e.path = roots[i % 3] + e.pack + "/sample " + juce::String (i) + ".wav";
        library.entries.push_back (e);
    }
    work.setLibrary (job, std::move (library));
    work.setPackOn (job, 1, "Pack 1", true);

    double longestWait = 0.0;
    size_t rows = 0;
    for (auto _ : state)
    {
        // Fresh for each iteration. The other thread holds references to both, so it must be
        // joined before they go out of scope.
        std::atomic<bool> done{ false };
        std::atomic<double> waited{ 0.0 };
        std::thread other (
            [&]
            {
                while (!done)
                {
                    const auto asked = std::chrono::steady_clock::now();
                    // The callback does nothing, so the time measured is mostly the wait for the
                    // lock.
                    job.withLock ([] (SongJob::EditArgs&, SongJob::Status&) {});
                    const std::chrono::duration<double, std::milli> wait = std::chrono::steady_clock::now() - asked;
                    // Only this thread writes the value, so a separate load and store can't lose
                    // an update.
                    waited = std::max (waited.load(), wait.count());
                }
            });
        rows = work.packRows (job).size();
        // Stops the other thread, and the join makes its last wait visible before it is read
        // below. Starting and joining the thread are part of the timed work.
        done = true;
        other.join();
        longestWait = std::max (longestWait, waited.load());
    }
    state.counters["rows"] = (double) rows;
    state.counters["maxLockWaitMs"] = longestWait;
    app.deleteRecursively();
}
BENCHMARK (BM_PackRowsTwentyThousand)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

/** The song form of the one-shot picker on the listened-to test library, hook and 808. */
void BM_SongFormOneShots (benchmark::State& state)
{
    const juce::File root (juce::SystemStats::getEnvironmentVariable ("SV_TEST_LIBRARY", {}));
    // An unset variable gives an empty path, which equals a default File. The benchmark is then
    // skipped with a message instead of timing an empty library.
    if (root == juce::File() || !root.isDirectory())
    {
        state.SkipWithError ("set SV_TEST_LIBRARY to a sample folder");
        return;
    }
    const auto app = scratchFolder ("sv-bench-oneshots");
    {
        // The job is built from the work's hooks, so it is declared after it and destroyed first.
        // The enclosing block ends both before the app folder is deleted.
        SongJobWork work ({ app, {}, {} });
        SongJob job (work.hooks());
        job.start();
        job.rescanLibrary ({ root });
        // Both conditions are needed: samples can still be waiting to be heard once the scan is
        // over, and the picker is meant to run on a fully heard library.
        while (job.getStatus().scanning || job.getStatus().toHearCount > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // Refreshed once hearing is over, so the list fetched next reflects it. Both calls stay
        // outside the timing.
        work.refreshUsable (job);
        const auto usable = work.usable (job);

        const bool bass = state.range (0) != 0;
        int opened = 0, found = 0;
        juce::uint32 seed = 1;
        for (auto _ : state)
        {
            // A new seed for each pass varies the pick. The counters keep the figures of the last
            // pass.
            found = oneShotsFor (*usable, Song(), bass, seed++, &opened).size();
            benchmark::DoNotOptimize (found);
        }
        state.counters["opened"] = opened;
        state.counters["found"] = found;
        state.counters["usable"] = (double) usable->entries.size();
    }
    app.deleteRecursively();
}
BENCHMARK (BM_SongFormOneShots)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
} // namespace
