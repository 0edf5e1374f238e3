/*
 * Times three library costs on files made in a temporary folder: a rescan run by a song job, loop
 * judging through a features cache, and saving or loading that cache. Each benchmark builds its
 * input before its timed loop, and a BenchFolder removes the files when the function returns. The
 * rescan works in the background, so its loop polls the job's status until the scan ends. The
 * other two take an argument that picks the path: cold or warm judging, then saving or loading.
 */
#include "song/library/LoopJudge.h"
#include "song/library/SampleFeatures.h"
#include "song/work/LibraryUpkeep.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

namespace
{
using namespace sv::song;

struct BenchFolder
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sv-knowledge-bench", "");
    BenchFolder() { root.createDirectory(); }
    ~BenchFolder() { root.deleteRecursively(); }
};

/** A rescan of 60,000 small files whose names settle what they are (kicks, snares, hats). */
void BM_RescanSixtyThousandNames (benchmark::State& state)
{
    BenchFolder temp;
    const auto lib = temp.root.getChildFile ("lib");
    const char* kinds[] = { "kick", "snare", "hat", "clap", "perc" };
    for (int p = 0; p < 60; ++p)
    {
        auto pack = lib.getChildFile ("Pack " + juce::String (p));
        pack.createDirectory();
        // The files are created empty, so only their names tell them apart. The five words take
        // turns, giving each pack 200 files of each.
        for (int i = 0; i < 1000; ++i)
            pack.getChildFile (juce::String (kinds[i % 5]) + " " + juce::String (i) + ".wav").create();
    }
    for (auto _ : state)
    {
        // A new job for each iteration, so its construction and destruction are part of the timed
        // work.
        SongJobWork work ({ temp.root.getChildFile ("app"), {}, {} });
        SongJob job (work.hooks());
        job.rescanLibrary ({ lib });
        while (job.getStatus().scanning)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        state.counters["entries"] = job.getStatus().libraryCount;
    }
}
// Wall time, because the benchmark thread mostly sleeps while the scan runs and its own CPU time
// would miss the work.
BENCHMARK (BM_RescanSixtyThousandNames)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

/** Judging 1,000 loops: cold measures every file, warm must be map lookups only. */
void BM_JudgeThousandLoops (benchmark::State& state)
{
    BenchFolder temp;
    Library library;
    const double rate = 22050;
    juce::AudioBuffer<float> b (1, (int) (rate * 2));
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, 0.3f * (float) std::sin (2 * M_PI * 220 * i / rate));
    juce::WavAudioFormat wav;
    for (int i = 0; i < 1000; ++i)
    {
        auto f = temp.root.getChildFile ("keys loop " + juce::String (i) + " 120bpm.wav");
        // The writer takes over the released stream. Its destruction at the end of each pass
        // completes the WAV file before anything is judged.
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (f.createOutputStream().release(), rate, 1, 16, {}, 0));
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        LibraryEntry e;
        e.path = f.getFullPathName();
        e.kind = SampleKind::loop;
        e.loopKind = LoopKind::keys;
        e.bpm = 120;
        e.key = i % 12;
        library.entries.push_back (e);
    }
    const bool warm = state.range (0) == 1;
    sv::song::Taste taste;
    sv::song::SampleFeatures warmCache;
    if (warm)
    {
        // This judge ends with the block, so its measurements reach the timed loop through
        // warmCache.
        sv::song::LoopJudge fill (warmCache, library, taste);
        for (auto& e : library.entries)
            fill.tuneFor (e.path, 0, false);
    }
    for (auto _ : state)
    {
        // A separate cache for each iteration keeps the cold case cold: with a shared one, the
        // second iteration would find the first one's measurements. The warm case pays for copying
        // the cache inside the timing.
        auto cache = warm ? warmCache : sv::song::SampleFeatures();
        sv::song::LoopJudge judge (cache, library, taste);
        int sum = 0;
        for (auto& e : library.entries)
            sum += judge.tuneFor (e.path, 3, true) + (int) (judge.soundsLike (e.path, Profile(), Wish{}) * 10);
        benchmark::DoNotOptimize (sum);
    }
}
BENCHMARK (BM_JudgeThousandLoops)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

/** Loading and saving a features file of 20,000 records (4 bars of chroma each). */
void BM_FeaturesFileTwentyThousand (benchmark::State& state)
{
    BenchFolder temp;
    const auto file = temp.root.getChildFile ("sample-features.json");
    sv::song::SampleFeatures cache;
    for (int i = 0; i < 20000; ++i)
    {
        sv::song::Heard h;
        h.key = i % 12;
        h.feel.valid = true;
        h.chromaRead = true;
        h.chroma.assign (4, Chroma{ 0.1f, 0.2f, 0.3f });
        // A hundred loops to a pack: record 12345 goes under pack 123.
        cache.put ("/lib/pack " + juce::String (i / 100) + "/loop " + juce::String (i) + ".wav", h);
    }
    const bool save = state.range (0) == 0;
    // Loading needs a file to read, so it is written once, outside the timing.
    if (!save)
        cache.save (file);
    for (auto _ : state)
    {
        if (save)
        {
            // Marked again before each save, so no iteration saves a cache that counts as
            // unchanged.
            cache.markChanged();
            cache.save (file);
        }
        else
        {
            benchmark::DoNotOptimize (sv::song::SampleFeatures::load (file).size());
        }
    }
}
BENCHMARK (BM_FeaturesFileTwentyThousand)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
