/*
 * Times the pitch and hit analysis on generated audio: a voice-like line for tuning, melody, note
 * and single-pitch detection, and a noise drum loop for hit finding. The signals are built before
 * the timed loops and hold the same samples on each run. The functions that take an audio buffer
 * get a mono copy of the generated samples.
 */
#include "song/analysis/DrumHits.h"
#include "song/analysis/Melody.h"
#include "song/analysis/PitchTrack.h"
#include "song/analysis/PolyNotes.h"
#include "song/analysis/SamplePitch.h"
#include "song/analysis/Tune.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;

/** A sung-like line: notes with vibrato and glides, short breaths between phrases. */
std::vector<float> voiceLine (double seconds)
{
    std::vector<float> x ((size_t) (seconds * rate));
    // A running phase keeps the wave continuous when the note changes. Computing it from the time
    // and the current pitch would put a click at each step.
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // The floor steps through 0, 1 and 2, one step each half second, giving notes 57, 62 and
        // 67 in turn. At 0.6 s, 1.2 floors to 1, so the note is 62. The last term sways it by 0.3
        // of a semitone about five times a second.
        const double note = 57.0 + 5.0 * std::floor (std::fmod (t * 2.0, 3.0)) + 0.3 * std::sin (t * 33.0);
        phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) / rate;
        // Silence for the last 0.3 s of every four seconds, switched without a fade. The phase
        // runs on underneath.
        const double breath = std::fmod (t, 4.0) < 3.7 ? 1.0 : 0.0;
        x[i] = (float) (breath * 0.3 * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
    }
    return x;
}

std::vector<float> drumLoop (double seconds)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    juce::Random random (3);
    // The bound leaves more than enough room for the 4000 samples of a hit. Hits are shorter than
    // the 5512-sample step, so they never overlap.
    for (size_t start = 0; start + 8000 < x.size(); start += 5512) // sixteenths at 120 BPM
        for (size_t i = 0; i < 4000; ++i)
            x[start + i] += (float) (std::exp (-(double) i / 600.0) * (random.nextFloat() - 0.5f));
    return x;
}
} // namespace

static void BM_TuneTrack (benchmark::State& state) // argument: seconds of voice
{
    const auto x = voiceLine ((double) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::tune::track (x, rate, sv::song::tune::tuningHop (rate)));
}
// Two lengths show how the cost grows with the take.
BENCHMARK (BM_TuneTrack)->Arg (30)->Arg (60)->Unit (benchmark::kMillisecond);

static void BM_TuneApply3min (benchmark::State& state)
{
    const auto x = voiceLine (180.0);
    juce::AudioBuffer<float> take (1, (int) x.size());
    take.copyFrom (0, 0, x.data(), (int) x.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::tune::apply (take, rate, sv::song::tune::naturalSettings (9, 1)));
}
// A single pass over three minutes, so the figure isn't averaged.
BENCHMARK (BM_TuneApply3min)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_MelodyOf60s (benchmark::State& state)
{
    const auto x = voiceLine (60.0);
    sv::song::transcribe::Options o;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::transcribe::melodyOf (x.data(), (int) x.size(), rate, o));
}
BENCHMARK (BM_MelodyOf60s)->Unit (benchmark::kMillisecond);

static void BM_NotesOf60s (benchmark::State& state)
{
    const auto x = voiceLine (60.0);
    sv::song::transcribe::Options o;
    // Far below the line's lowest note, which is near 57.
    o.lowest = 28;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::transcribe::notesOf (x.data(), (int) x.size(), rate, o));
}
BENCHMARK (BM_NotesOf60s)->Unit (benchmark::kMillisecond);

static void BM_FindHits30s (benchmark::State& state)
{
    const auto x = drumLoop (30.0);
    juce::AudioBuffer<float> loop (1, (int) x.size());
    loop.copyFrom (0, 0, x.data(), (int) x.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::slice::findHits (loop, rate));
}
BENCHMARK (BM_FindHits30s)->Unit (benchmark::kMillisecond);

static void BM_DetectPitch2s (benchmark::State& state)
{
    // Two seconds cover notes 57, 62, 67 and 57 again, and end before the first breath at 3.7 s.
    const auto x = voiceLine (2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::detectPitch (x, rate));
}
BENCHMARK (BM_DetectPitch2s)->Unit (benchmark::kMillisecond);
