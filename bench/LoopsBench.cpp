// Loop fitting speed, as multiples of real time ("realtime" counter: seconds of input audio handled
// per second of work). The loop: 4 bars at 90 BPM, stereo, 48 kHz (10.67 s), fitted to 120 BPM.

#include "song/files/LoopAudio.h"
#include "song/render/BeatStretch.h"
#include "song/render/TimeStretch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
// 16 beats at 90 BPM: 16 * 0.6667 s * 48000 = 512000 samples. The same beats at 120 BPM take
// 384000, so the fit shortens the loop to three quarters.
const int inLength = (int) std::lround (16 * 60.0 / 90.0 * rate);
const int outLength = (int) std::lround (16 * 60.0 / 120.0 * rate);

/** A drum-like loop: a chord pad with a noise hit on every eighth note. */
const juce::AudioBuffer<float>& loop()
{
    // Built on the first call and then shared by reference, so the benchmarks work on identical
    // audio.
    static const auto buffer = []
    {
        juce::AudioBuffer<float> b (2, inLength);
        juce::Random random (3);
        // 32 eighths in 16 beats: 512000 / 32 = 16000 samples, a third of a second.
        const int eighth = inLength / 32;
        for (int i = 0; i < inLength; ++i)
        {
            const double t = i / rate;
            float v = 0.15f * (float) (std::sin (2 * M_PI * 220 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t));
            // The remainder restarts the decay on each eighth. The noise falls by a factor of e
            // every 800 samples, about 17 ms, so it has died away long before the next hit.
            v += (random.nextFloat() - 0.5f) * std::exp (-(float) (i % eighth) / 800.0f);
            b.setSample (0, i, v);
            b.setSample (1, i, v * 0.9f);
        }
        return b;
    }();
    return buffer;
}

// Call it after the timed loop, when iterations() holds the full count. The rate flag divides the
// total by the measured time: ten passes over 10.67 s of audio in 2 s of work give about 53.
void report (benchmark::State& state, double secondsPerIteration)
{
    state.counters["realtime"] = benchmark::Counter (secondsPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_StretchAndPitchFiner (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (
            sv::song::stretchAndPitch (loop(), outLength, state.range (0), rate, true, false, sv::song::StretchEngine::finer));
    report (state, inLength / rate);
}
// The pair runs the same stretch with a pitch shift of 0 and of 3, to show what shifting adds.
BENCHMARK (BM_StretchAndPitchFiner)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

// Same input, length and flags as the finer benchmark, so the two differ only in the engine.
static void BM_StretchAndPitchFaster (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (
            sv::song::stretchAndPitch (loop(), outLength, state.range (0), rate, true, false, sv::song::StretchEngine::faster));
    report (state, inLength / rate);
}
BENCHMARK (BM_StretchAndPitchFaster)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

static void BM_WsolaStretch (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::wsolaStretch (loop(), outLength, true));
    // Speed is counted on the input's length, not on the shorter output, as in the other stretch
    // benchmarks.
    report (state, inLength / rate);
}
BENCHMARK (BM_WsolaStretch)->Unit (benchmark::kMillisecond);

static void BM_BeatStretch (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::beatStretch (loop(), outLength, 4));
    report (state, inLength / rate);
}
BENCHMARK (BM_BeatStretch)->Unit (benchmark::kMillisecond);

static void BM_LoadAudio (benchmark::State& state)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-loop.wav");
    // The samples made for 48 kHz are labelled 44.1 kHz, so loading them at 48 kHz has to
    // resample. Written once, before the timing.
    sv::song::writeWav (file, loop(), 44100.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::loadAudio (file.getFullPathName(), rate, 1.0, 60.0));
    // At the file's own rate the 512000 samples last 11.61 s rather than 10.67 s.
    report (state, inLength / 44100.0);
    file.deleteFile();
}
BENCHMARK (BM_LoadAudio)->Unit (benchmark::kMillisecond);
