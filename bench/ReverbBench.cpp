/*
 * Compares the cost of two reverbs by running both through one template with the same settings,
 * noise and chunk size. Each pass streams a tenth of a second of stereo noise through a reverb
 * that was set up once before the loop, so its tail carries over from pass to pass.
 */
#include "audio/dsp/StereoReverb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
// The instrument's effects hand the reverb 32-sample chunks of a wet-only send at 48 kHz.
constexpr int chunk = 32;
constexpr double rate = 48000.0;
// Has to stay a multiple of chunk: 4800 / 32 gives 150 full chunks, while a remainder would make
// the last copy read past the end of the sources.
constexpr int samplesPerIteration = 4800;

template <typename Reverb> void runReverb (benchmark::State& state)
{
    Reverb reverb;
    juce::Reverb::Parameters p;
    p.roomSize = 0.6f;
    p.damping = 0.4f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    reverb.setParameters (p);
    reverb.setSampleRate (rate);

    // The fixed seed gives both reverbs identical noise, from -0.3 up to just under 0.3.
    juce::Random random (5);
    std::vector<float> sourceL (samplesPerIteration), sourceR (samplesPerIteration);
    for (int i = 0; i < samplesPerIteration; ++i)
    {
        sourceL[(size_t) i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
        sourceR[(size_t) i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
    }
    float left[chunk], right[chunk];
    for (auto _ : state)
    {
        for (int pos = 0; pos < samplesPerIteration; pos += chunk)
        {
            // The reverb writes its output over its input, so each chunk is refilled from the
            // sources; without that it would process its own output again. The copies are part of
            // the measured time.
            std::copy_n (sourceL.data() + pos, chunk, left);
            std::copy_n (sourceR.data() + pos, chunk, right);
            reverb.processStereo (left, right, chunk);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    }
    // Time per stereo sample, shown as e.g. "12.3n" (nanoseconds).
    state.counters["per_sample"] =
        benchmark::Counter ((double) state.iterations() * samplesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StereoReverb (benchmark::State& state)
{
    runReverb<sv::StereoReverb> (state);
}
void BM_FrameworkReverb (benchmark::State& state)
{
    runReverb<juce::Reverb> (state);
}

BENCHMARK (BM_StereoReverb)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FrameworkReverb)->Unit (benchmark::kMicrosecond);
} // namespace
