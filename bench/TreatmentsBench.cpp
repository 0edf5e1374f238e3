// Track treatments as multiples of real time ("realtime": seconds of stereo track audio treated per
// second of work). The track: 16 bars at 120 BPM, 48 kHz (32 s) of noisy chords.

#include "song/render/TimeEdits.h"
#include "song/render/Treatments.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Measures three in-place treatments of the same stereo buffer. track() builds the audio once,
// each pass treats a fresh copy, and report() turns the number of passes into seconds of audio per
// second of work. The copy is inside the timed loop, so its cost is part of every figure.
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr int bars = 16;
// 16 bars * 4 beats * 24000 samples per beat = 1536000 frames, or 32 s.
const int length = (int) (bars * 4 * rate * 60.0 / bpm);

const juce::AudioBuffer<float>& track()
{
    static const auto buffer = []
    {
        juce::AudioBuffer<float> b (2, length);
        // A fixed seed gives the same noise in every run, which keeps results comparable.
        juce::Random random (4);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const float v =
                0.2f * (float) (std::sin (2 * M_PI * 220 * t) + std::sin (2 * M_PI * 330 * t)) + 0.05f * (random.nextFloat() - 0.5f);
            b.setSample (0, i, v);
            b.setSample (1, i, 0.9f * v);
        }
        return b;
    }();
    return buffer;
}

void report (benchmark::State& state)
{
    // kIsRate divides by the measured time: 10 passes treat 320 s of audio, so 2 s of work reports
    // 160.
    state.counters["realtime"] = benchmark::Counter ((double) length / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void grainifyTrack (benchmark::State& state)
{
    sv::song::Part p;
    p.grainAmount = 0.6f;
    // The argument is a percentage: 80 becomes 0.8, and 0 measures the treatment without chaos.
    p.grainChaos = (float) state.range (0) / 100.0f;
    p.grainRate = 2;
    for (auto _ : state)
    {
        // auto drops the const reference, so this is a copy and the shared buffer stays untreated
        // for the next pass.
        auto b = track();
        sv::song::grainify (b, rate, bpm, p, 12345u);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (grainifyTrack)->Arg (0)->Arg (80)->Unit (benchmark::kMillisecond);

void flipTrack (benchmark::State& state)
{
    sv::song::Part p;
    // The name is the only difference between the two runs.
    p.name = state.range (0) != 0 ? "drums" : "keys";
    p.flipSeed = 7;
    p.flipAmount = 3;
    const std::vector<sv::song::Section> sections{ { "verse", 0, bars, 0.5f } };
    for (auto _ : state)
    {
        auto b = track();
        sv::song::flip (p, b, rate, rate * 60.0 / bpm, sections);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (flipTrack)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void timeEdits (benchmark::State& state)
{
    sv::song::Part p;
    p.slotShift = { { 4, 2 }, { 5, 2 } };
    p.barFrom = { { 6, 0 }, { 7, 1 } };
    p.silent.add (9 * 1024, 10 * 1024);
    // The third number, 9 * 1024, is also where the silent range above starts.
    p.moved.push_back ({ 12 * 1024, 13 * 1024, 9 * 1024, {} });
    for (auto _ : state)
    {
        auto b = track();
        sv::song::applyTimeEdits (p, b, rate, rate * 60.0 / bpm);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (timeEdits)->Unit (benchmark::kMillisecond);
} // namespace
