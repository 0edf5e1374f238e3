// Key detection, tone measurement and reference analysis on synthetic material of realistic length.

#include "song/analysis/KeyDetect.h"
#include "song/analysis/ReferenceAnalysis.h"
#include "song/analysis/Spectrum.h"
#include "song/analysis/ToneMeasure.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
// A chord pad with a seeded noise bed: tonal peaks and a full spectrum, as music has.
std::vector<float> music (double rate, double seconds)
{
    std::vector<float> x ((size_t) (seconds * rate));
    juce::Random random (11);
    const double notes[] = { 130.81, 164.81, 196.0, 261.63, 329.63, 392.0 };
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        double v = 0.0;
        for (double f : notes)
            v += 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        // a kick-like thump twice a second
        const double beat = std::fmod (t, 0.5);
        v += 0.5 * std::exp (-beat * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * beat);
        x[i] = (float) v + 0.02f * (2.0f * random.nextFloat() - 1.0f);
    }
    return x;
}

// Library listening reads 30 s of each file, mixed to mono.
void BM_DetectKey30s (benchmark::State& state)
{
    const auto x = music (44100.0, 30.0);
    for (auto _ : state)
    {
        int key = -1;
        bool minor = false;
        sv::song::KeyReading reading;
        benchmark::DoNotOptimize (sv::song::detectKey (x.data(), (int) x.size(), 44100.0, key, minor, &reading));
    }
}
BENCHMARK (BM_DetectKey30s)->Unit (benchmark::kMillisecond);

// The tone looks at no more than 120 frames: its cost should hardly grow from 30 s to 10 min.
void BM_MeasureTone (benchmark::State& state)
{
    const auto x = music (44100.0, (double) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::measureTone (x.data(), (int) x.size(), 44100.0));
}
BENCHMARK (BM_MeasureTone)->Arg (30)->Arg (600)->Unit (benchmark::kMillisecond);

void BM_MeasureFeel30s (benchmark::State& state)
{
    const auto x = music (44100.0, 30.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::measureFeel (x.data(), (int) x.size(), 44100.0));
}
BENCHMARK (BM_MeasureFeel30s)->Unit (benchmark::kMillisecond);

// A whole reference: 3 and 4 minutes of 44.1 kHz stereo (mono mean plus side signal).
void BM_AnalyseReference (benchmark::State& state)
{
    const auto x = music (44100.0, (double) state.range (0));
    std::vector<float> side (x.size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = 0.1f * x[(i * 7) % x.size()];
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::analyse (x.data(), (int) x.size(), 44100.0, 0.0, side.data()));
}
BENCHMARK (BM_AnalyseReference)->Arg (180)->Arg (240)->Unit (benchmark::kMillisecond)->Iterations (3);

// The same 4 minutes, stage by stage (the time to each stage's end, from the previous one).
void BM_AnalyseReferenceStages (benchmark::State& state)
{
    const auto x = music (44100.0, 240.0);
    std::vector<float> side (x.size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = 0.1f * x[(i * 7) % x.size()];
    std::map<std::string, double> total;
    for (auto _ : state)
    {
        auto last = std::chrono::steady_clock::now();
        sv::song::analyse (x.data(), (int) x.size(), 44100.0, 0.0, side.data(),
                           [&] (const char* stage)
                           {
                               const auto now = std::chrono::steady_clock::now();
                               total[stage] += std::chrono::duration<double, std::milli> (now - last).count();
                               last = now;
                           });
    }
    for (auto& [stage, ms] : total)
        state.counters[stage + " ms"] = ms / (double) state.iterations();
}
BENCHMARK (BM_AnalyseReferenceStages)->Unit (benchmark::kMillisecond)->Iterations (2);
} // namespace

namespace
{
// One windowed magnitude spectrum of each size the analysis uses.
void BM_Spectrum (benchmark::State& state)
{
    sv::song::Spectrum spectrum ((int) state.range (0));
    const auto x = music (22050.0, 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (spectrum.magnitudes (x.data()));
}
BENCHMARK (BM_Spectrum)->Arg (11)->Arg (12)->Arg (13)->Unit (benchmark::kMicrosecond);
} // namespace
