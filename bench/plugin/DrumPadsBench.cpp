// The drum pads panel at 1600 x 1000: its full paint with every pad glowing and a take recording
// (it repaints on every tick; target under 8 ms in a release build), and its tick when no hit came
// (target under 0.5 ms).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/pads/DrumPadPanel.h"

#include <benchmark/benchmark.h>

namespace
{
struct PadsRig
{
    PadsRig()
    {
        context.live.songLength = 48000 * 60;
        context.live.playing = true;
        context.live.playPosition = 48000 * 12;
        panel.setSize (1600, 1000);
        panel.stopTimer(); // the benchmark ticks it
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    DrumPadPanel panel{ context, 0, [] {} };
};

void BM_DrumPadsPaintGlowingWhileRecording (benchmark::State& state)
{
    PadsRig rig;
    rig.panel.toggleRecord();
    rig.panel.status = "Added 12 hits to the drums (Undo takes them back)";
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        const auto now = juce::Time::getMillisecondCounter();
        for (const int note : { 36, 38, 39, 42, 46, 70, 49, 45, 37 })
            rig.panel.lastHit[note] = now - 100; // every pad lit and glowing, none pressed in
        juce::Graphics g (image);
        rig.panel.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (800, 500));
    }
}
BENCHMARK (BM_DrumPadsPaintGlowingWhileRecording)->Unit (benchmark::kMillisecond);

void BM_DrumPadsTickWithoutHits (benchmark::State& state)
{
    PadsRig rig;
    for (auto _ : state)
        rig.panel.timerCallback();
}
BENCHMARK (BM_DrumPadsTickWithoutHits)->Unit (benchmark::kMicrosecond);
} // namespace
