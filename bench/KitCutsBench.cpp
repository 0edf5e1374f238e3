// Cutting a drum loop into its kit: the first cut of a 40 s loop (read, hits, cut files, rhythm),
// and the next run that finds the cuts on disk.

#include "song/files/StemFile.h"
#include "song/library/KitCuts.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Measures KitCuts on a generated drum loop in two states: with no cuts on disk, and with the cuts
// an earlier object left there. Each benchmark has its own Fixture, which writes the loop and
// removes the folder at the end. Each timed iteration builds a new KitCuts, so nothing held in
// memory by an earlier object can answer for it.
constexpr double rate = 44100.0;
constexpr double bpm = 96.0; // 40 s are 16 bars

/** 40 s of kick, snare and hats in sixteenths, with a seeded noise bed. */
juce::AudioBuffer<float> fortySecondLoop()
{
    const int n = (int) (40.0 * rate);
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (5);
    // A quarter of a beat: 15 / 96 = 0.15625 s, which makes 256 steps in 40 s.
    const double sixteenth = 15.0 / bpm;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const int step = (int) (t / sixteenth);
        // Time restarts at each step, so a hit lasts one sixteenth at most and the odd steps hold
        // only the noise bed. The kick is still at about 11% of its level (exp (-14 * 0.15625))
        // when it stops.
        const double since = t - step * sixteenth;
        double v = 0.002 * (2.0 * random.nextDouble() - 1.0);
        // In a bar of 16 steps the kick falls on 0 and 8, the snare on 4 and 12, and the hats on
        // the even steps left: 2, 6, 10 and 14.
        if (step % 8 == 0)
            v += 0.8 * std::exp (-since * 14.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * since);
        else if (step % 8 == 4)
            v += 0.5 * std::exp (-since * 25.0) *
                 ((2.0 * random.nextDouble() - 1.0) * 0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * since));
        else if (step % 2 == 0)
            v += 0.3 * std::exp (-since * 80.0) * (2.0 * random.nextDouble() - 1.0);
        b.setSample (0, i, (float) v);
        b.setSample (1, i, (float) v);
    }
    return b;
}

struct Fixture
{
    // The new Uuid keeps fixtures apart, which matters because the destructor deletes the whole
    // folder. loop and cuts are built from dir, so dir comes first.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    juce::File loop = dir.getChildFile ("Drum Loop 96 BPM.wav");
    juce::File cuts = dir.getChildFile ("kit cuts");

    Fixture()
    {
        dir.createDirectory();
        sv::song::writeStem (loop, fortySecondLoop(), rate);
    }
    ~Fixture() { dir.deleteRecursively(); }
};

void BM_KitCutsFirstCutOf40sLoop (benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without this, iterations after the first would find the cuts already made and time the
        // other benchmark's case.
        f.cuts.deleteRecursively();
        state.ResumeTiming();
        sv::song::KitCuts kits (f.cuts, sv::song::Library::programEars());
        const auto& loop = kits.kitLoopOf (f.loop.getFullPathName());
        benchmark::DoNotOptimize (loop.cuts.size());
        if (!loop.ok || loop.notes.empty())
            state.SkipWithError ("the loop was not cut");
    }
}
BENCHMARK (BM_KitCutsFirstCutOf40sLoop)->Unit (benchmark::kMillisecond);

void BM_KitCutsNextRunOf40sLoop (benchmark::State& state)
{
    Fixture f;
    {
        // Makes the cuts once, untimed; the inner scope ends this object before the loop starts,
        // leaving its files for the timed ones.
        sv::song::KitCuts kits (f.cuts);
        kits.kitLoopOf (f.loop.getFullPathName());
    }
    for (auto _ : state)
    {
        sv::song::KitCuts kits (f.cuts, sv::song::Library::programEars());
        benchmark::DoNotOptimize (kits.kitLoopOf (f.loop.getFullPathName()).cuts.size());
    }
}
BENCHMARK (BM_KitCutsNextRunOf40sLoop)->Unit (benchmark::kMillisecond);
} // namespace
