// Finishing a take and placing a dropped file run on a worker, so their time is how long the user
// waits for the new track: a 10-minute take at 44.1 kHz spliced into a 10-minute track, and a
// 12-minute file at 44.1 kHz dropped onto a new track. Each reads the clip as the workers do and
// writes the 48 kHz result. Peak memory is the growth of the process's peak resident size: run one
// benchmark alone (--benchmark_filter) to read it; the clip is held whole, everything else in blocks.

#include "BenchFolder.h"
#include "base/AudioIn.h"
#include "song/files/WavFileWriter.h"
#include "song/render/TakeSplice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

/** A stereo 24-bit WAV of a slow glide, written in blocks. */
juce::File writeGlide (const juce::File& file, double seconds, double rate)
{
    sv::song::WavFileWriter writer (file, rate, 2, 24);
    const auto frames = (juce::int64) (seconds * rate);
    std::vector<float> left (65536), right (65536);
    double phase = 0.0;
    for (juce::int64 done = 0; done < frames; done += 65536)
    {
        const int n = (int) std::min<juce::int64> (65536, frames - done);
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (done + i) / rate;
            phase += (220.0 + 110.0 * std::sin (0.05 * t)) / rate;
            left[(size_t) i] = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * phase);
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        const float* channels[] = { left.data(), right.data() };
        writer.write (channels, n);
    }
    writer.finish();
    return file;
}

void finish (benchmark::State& state, double clipSeconds, double baseSeconds)
{
    TempFolder scratch;
    const auto clip = writeGlide (scratch.folder.getChildFile ("take.wav"), clipSeconds, 44100.0);
    const auto base = baseSeconds > 0.0 ? writeGlide (scratch.folder.getChildFile ("base.wav"), baseSeconds, 48000.0) : juce::File();
    const auto out = scratch.folder.getChildFile ("out.wav");
    const double before = peakRssMb();
    sv::song::SpliceResult result;
    for (auto _ : state)
    {
        const auto audio = sv::audioin::read (clip, sv::audioin::Layout::stereo, 24.0 * 3600.0);
        result = sv::song::spliceIntoFile (audio.buffer, audio.sampleRate, base, 48000, out);
    }
    state.counters["outputSeconds"] = (double) result.outputLength / 48000.0;
    state.counters["peakGrowthMB"] = peakRssMb() - before;
    state.counters["clipFileMB"] = (double) clip.getSize() / 1048576.0;
}

void BM_FinishTenMinuteTakeIntoTenMinuteTrack (benchmark::State& state)
{
    finish (state, 600.0, 600.0);
}
BENCHMARK (BM_FinishTenMinuteTakeIntoTenMinuteTrack)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_DropTwelveMinutes (benchmark::State& state)
{
    finish (state, 720.0, 0.0);
}
BENCHMARK (BM_DropTwelveMinutes)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
