/*
 * Times pickFromLibrary on a generated library of 100,000 entries in 300 packs, about two thirds
 * of them tempo and key tagged loops. The paths are made up and the callbacks return constants, so
 * the figure is the picking itself.
 */
#include "song/library/LoopPicking.h"

#include <benchmark/benchmark.h>

using namespace sv::song;

static void BM_PickFromLibrary (benchmark::State& state)
{
    Library lib;
    juce::Random rng (9);
    const int n = (int) state.range (0);
    lib.entries.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        LibraryEntry e;
        e.path = "/Users/someone/Music/Samples/Pack " + juce::String (i % 300) + "/sample " + juce::String (i) + ".wav";
        e.pack = "Pack " + juce::String (i % 300);
        if (rng.nextInt (3) == 0)
            e.kind = (SampleKind) rng.nextInt (6);
        else
        {
            e.kind = SampleKind::loop;
            // Runs from 1 to 16, leaving out the kind numbered 0.
            e.loopKind = (LoopKind) (1 + rng.nextInt (16));
            e.bpm = 70 + rng.nextInt (110);
            // Runs from -1 to 11.
            e.key = rng.nextInt (13) - 1;
            e.minor = rng.nextBool();
        }
        e.styles = rng.nextInt (64);
        lib.entries.push_back (std::move (e));
    }
    Target target;
    target.bpm = 92;
    target.key = 9;
    target.minor = true;
    target.style = 2;
    target.genreWords = { "dark", "trap" };
    // Moves on with each iteration, so the time covers many different draws.
    juce::uint32 seed = 0;
    for (auto _ : state)
    {
        auto picks = pickFromLibrary (
            lib, target, seed++, [] (const juce::String&, double) { return 4; }, {}, [] (const juce::String&) { return 0; },
            [] (const juce::String&) { return 0.5f; });
        benchmark::DoNotOptimize (picks.choices.size());
    }
}
BENCHMARK (BM_PickFromLibrary)->Arg (100000)->Unit (benchmark::kMillisecond);
