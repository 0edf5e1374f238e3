// The chop pads panel with a 120 s take: reading the take as its worker does (time, and the 46 MB it
// holds at 48 kHz), cutting 16 pads' sounds, the panel opened until its first paint with the take in
// (target under 200 ms in a release build), and its full paint at 1600 x 1000 with every chop lit
// (target under 8 ms).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/pads/ChopAudio.h"
#include "ui/pages/pads/ChopPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** A 120 s mono take at 44.1 kHz of sung-like tones, written once. */
const juce::File& longTake()
{
    static const juce::File file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-chop-take.wav");
        const double rate = 44100.0;
        const int length = (int) (120.0 * rate);
        juce::AudioBuffer<float> take (1, length);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double hz = 220.0 * std::pow (2.0, (double) ((int) (t * 2.0) % 12) / 12.0);
            take.setSample (
                0, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * hz * t) * (std::fmod (t, 0.5) < 0.4 ? 1.0 : 0.0)));
        }
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), rate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (take, 0, length);
        return f;
    }();
    return file;
}

std::vector<sv::song::ChopSlice> sixteenChops()
{
    std::vector<sv::song::ChopSlice> chops;
    for (int i = 0; i < 16; ++i)
        chops.push_back ({ 7.0 * i + 0.1, 0.4, 57.0 + i });
    return chops;
}

struct ChopRig
{
    ChopRig()
    {
        context.chopsOf = [] (int)
        {
            sv::song::job::ChopView view;
            view.valid = true;
            view.file = longTake().getFullPathName();
            view.name = "vocal chops";
            view.slices = sixteenChops();
            view.tempo = 120.0;
            return view;
        };
    }

    /** Opens the panel and waits for its take. */
    std::unique_ptr<ChopPanel> open()
    {
        auto panel = std::make_unique<ChopPanel> (context, 1, [] {});
        panel->setSize (1600, 1000);
        panel->stopTimer();
        while (panel->loading)
            sv::plugin::HeadlessHost::pumpMessages (1);
        return panel;
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
};

void BM_ChopPadsReadLongTake (benchmark::State& state)
{
    const auto& file = longTake();
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        auto vocal = sv::ui::pads::readVocal (file);
        bytes = (std::size_t) vocal.getNumChannels() * (std::size_t) vocal.getNumSamples() * sizeof (float);
        benchmark::DoNotOptimize (vocal.getReadPointer (0));
    }
    state.counters["held MB"] = (double) bytes / 1.0e6;
}
BENCHMARK (BM_ChopPadsReadLongTake)->Unit (benchmark::kMillisecond);

void BM_ChopPadsCutSixteen (benchmark::State& state)
{
    const auto vocal = sv::ui::pads::readVocal (longTake());
    const auto chops = sixteenChops();
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::pads::cutPads (vocal, chops));
}
BENCHMARK (BM_ChopPadsCutSixteen)->Unit (benchmark::kMicrosecond);

void BM_ChopPadsOpenToFirstPaint (benchmark::State& state)
{
    ChopRig rig;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        auto panel = rig.open();
        juce::Graphics g (image);
        panel->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (800, 500));
    }
}
BENCHMARK (BM_ChopPadsOpenToFirstPaint)->Unit (benchmark::kMillisecond);

void BM_ChopPadsPaintEveryChopLit (benchmark::State& state)
{
    ChopRig rig;
    auto panel = rig.open();
    panel->picked = 3;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    {
        juce::Graphics g (image);
        panel->paint (g); // the peaks are made once per width
    }
    for (auto _ : state)
    {
        const auto now = juce::Time::getMillisecondCounter();
        for (auto& at : panel->hitMs)
            at = now - 100;
        juce::Graphics g (image);
        panel->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (800, 500));
    }
}
BENCHMARK (BM_ChopPadsPaintEveryChopLit)->Unit (benchmark::kMillisecond);
} // namespace
