// The auto-tune panel: its loader on a 10-minute take (time, and the process's peak memory while it
// runs), a change's recompute over 120,000 frames, the full paint at 1600 x 1000 while the song plays
// (it repaints on every tick; target under 8 ms in a release build) and the tick itself (target under
// 0.5 ms).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/vocals/TunePanel.h"
#include "ui/pages/vocals/TunePanelLoad.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

namespace
{
constexpr int tenMinutesOfFrames = 120000;

/** A sung line of whole notes with slides and gaps, tenMinutesOfFrames frames long. */
std::vector<double> longLine()
{
    std::vector<double> sung ((size_t) tenMinutesOfFrames);
    for (size_t i = 0; i < sung.size(); ++i)
        sung[i] = (i / 100) % 5 == 4 ? 0.0 : 57.0 + (double) ((i / 500) % 8) + 0.3 * std::sin ((double) i * 0.01);
    return sung;
}

struct TuneRig
{
    TuneRig()
    {
        context.live.songLength = 48000 * 600;
        context.live.playing = true;
        context.live.playPosition = 48000.0 * 301.0;
        panel.setSize (1600, 1000);
        panel.stopTimer(); // the benchmark ticks it
        panel.takeSung (longLine());
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    TunePanel panel{ context, 0, [] {} };
};

/** A 10-minute 48 kHz stereo take (115 MB), removed by the benchmark when it ends. */
juce::File tenMinuteTake()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brakkensol-bench-tune-take.wav");
    file.deleteFile(); // a stream onto an old file would append to it
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> block (2, 48000);
    for (int second = 0; second < 600; ++second)
    {
        const double hz = 220.0 * std::pow (2.0, (second % 7) / 12.0);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto v = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (second * 48000 + i) / 48000.0));
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

/** The process's peak resident memory in MB since the last reset (Linux), or -1. */
double peakMegabytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return -1.0;
}

void resetPeak()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

void BM_TuneLoaderTenMinuteTake (benchmark::State& state)
{
    const auto take = tenMinuteTake();
    double before = 0.0, peak = 0.0;
    for (auto _ : state)
    {
        resetPeak();
        before = peakMegabytes();
        const auto pitch = sv::ui::autotune::trackTake (take);
        peak = peakMegabytes();
        benchmark::DoNotOptimize (pitch.data());
    }
    take.deleteFile();
    state.counters["peakMB"] = peak;
    state.counters["peakRiseMB"] = peak - before;
}
BENCHMARK (BM_TuneLoaderTenMinuteTake)->Unit (benchmark::kSecond)->Iterations (2);

void BM_TuneRecomputeTenMinutes (benchmark::State& state)
{
    TuneRig rig;
    double value = 0.2;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.2 : value + 0.01;
        rig.panel.humanizeDial.setValue (value, juce::sendNotificationSync); // a change recomputes the lines
        benchmark::DoNotOptimize (rig.panel.correction.data());
    }
}
BENCHMARK (BM_TuneRecomputeTenMinutes)->Unit (benchmark::kMillisecond);

void BM_TunePanelPaintPlaying (benchmark::State& state)
{
    TuneRig rig;
    rig.panel.tune.mask = 1 << 2;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        rig.context.live.playPosition += 48000.0 * 0.033;
        juce::Graphics g (image);
        rig.panel.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (800, 500));
    }
}
BENCHMARK (BM_TunePanelPaintPlaying)->Unit (benchmark::kMillisecond);

void BM_TunePanelTick (benchmark::State& state)
{
    TuneRig rig;
    for (auto _ : state)
        rig.panel.timerCallback();
}
BENCHMARK (BM_TunePanelTick)->Unit (benchmark::kMicrosecond);
} // namespace
