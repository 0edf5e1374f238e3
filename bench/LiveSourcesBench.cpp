/*
 * Times the live audio stages on 512-sample blocks at 48 kHz, and the offline fit of a long mix to
 * a master preset. The inputs are seeded noise made before the timed loops, so runs are
 * repeatable. The stages keep their state between iterations as they would in playback, while the
 * effect and master loops refill their input for each block.
 */
#include "audio/chain/Master.h"
#include "audio/instruments/LiveDrums.h"
#include "audio/instruments/SampleFx.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Stereo noise within half of full scale. The two channels draw from one generator in turn, so
// they differ, and the same seed gives the same samples.
std::shared_ptr<juce::AudioBuffer<float>> noiseSample (int frames, unsigned seed)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            b->setSample (ch, i, d (rng));
    return b;
}
} // namespace

// 32 voices sounding at once through one player, per 512-sample block.
static void BM_LiveDrums32Voices (benchmark::State& state)
{
    LiveDrums drums;
    std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> set;
    // Each note gets its own 20-second sample, so no two voices read the same memory. The set
    // takes about 245 MB of floats.
    for (int note = 0; note < 32; ++note)
        set[note] = noiseSample (48000 * 20, (unsigned) note);
    drums.setSamples (std::move (set));
    std::vector<float> l (512), r (512);
    auto startAll = [&]
    {
        // Notes 0 to 15 go in first, then 16 to 31. The process call between them empties the
        // queue to make room for the second half.
        for (int half = 0; half < 2; ++half) // the queue takes 16 hits per block
        {
            for (int note = 16 * half; note < 16 * half + 16; ++note)
                drums.audition (note, 0.8f, 0.0);
            drums.process (l.data(), r.data(), 512, 48000.0, false, 0, 0, 1.0f);
        }
    };
    int blocks = 0;
    for (auto _ : state)
    {
        // The count starts at 0, so the voices are started before the first timed block. A
        // thousand blocks are 10.7 seconds, a little over half a sample.
        if (blocks++ % 1000 == 0) // the samples last 1875 blocks: restart every voice well before
        {
            state.PauseTiming();
            startAll();
            state.ResumeTiming();
        }
        drums.process (l.data(), r.data(), 512, 48000.0, false, 0, 0, 1.0f);
        benchmark::DoNotOptimize (l.data());
    }
}
BENCHMARK (BM_LiveDrums32Voices)->Unit (benchmark::kMicrosecond);

// Every sample effect on, per 512-sample block.
static void BM_SampleFxAllOn (benchmark::State& state)
{
    sv::SampleFx fx;
    fx.prepare (48000.0, 512);
    sv::SampleFxSettings s;
    s.warmth = s.echo = s.space = s.nostalgia = 0.8f;
    s.shimmer = 1.0f;
    s.atmos = 1.0f;
    auto source = noiseSample (512, 3);
    std::vector<float> l (512), r (512);
    for (auto _ : state)
    {
        // The block is overwritten by the effects, so it is refilled from the dry noise. Otherwise
        // each pass would process the last one's output. The copy is inside the timing.
        std::copy_n (source->getReadPointer (0), 512, l.begin());
        std::copy_n (source->getReadPointer (1), 512, r.begin());
        fx.process (l.data(), r.data(), source->getReadPointer (0), source->getReadPointer (1), 512, s);
        benchmark::DoNotOptimize (l.data());
    }
}
BENCHMARK (BM_SampleFxAllOn)->Unit (benchmark::kMicrosecond);

// One master stage per 512-sample block.
static void BM_MasterBlock (benchmark::State& state)
{
    sv::Master stage;
    stage.prepare (48000.0, -1.0f, -14.0f);
    auto source = noiseSample (512, 4);
    std::vector<float> l (512), r (512);
    for (auto _ : state)
    {
        // Refilled for the same reason: the stage works in place, and its gain would build up from
        // block to block.
        std::copy_n (source->getReadPointer (0), 512, l.begin());
        std::copy_n (source->getReadPointer (1), 512, r.begin());
        stage.process (l.data(), r.data(), 512, 3.0f);
        benchmark::DoNotOptimize (l.data());
    }
}
BENCHMARK (BM_MasterBlock)->Unit (benchmark::kMicrosecond);

// Fitting a 4-minute mix to a preset (up to eight trial renders).
static void BM_MasterFitFourMinutes (benchmark::State& state)
{
    auto mix = noiseSample (240 * 48000, 5);
    // Brings the peaks down from 0.5 to 0.025, about -32 dBFS, so the fit starts from a quiet mix.
    mix->applyGain (0.05f);
    for (auto _ : state)
    {
        float gain = 0.0f, lufs = 0.0f;
        sv::Master::fit (*mix, 48000.0, sv::masterPresets()[0], -20.0f, gain, lufs);
        benchmark::DoNotOptimize (gain);
    }
}
BENCHMARK (BM_MasterFitFourMinutes)->Unit (benchmark::kMillisecond)->Iterations (1);
