// The vocal chain panel's live step: reading the tap with one 4096-point transform (target under
// 0.3 ms in a release build), and a tick with no new audio (target under 0.5 ms). Its painting: the
// card drawn afresh at 1600 x 1000 (target under 8 ms) and a repaint of the picture alone over the
// cached card (target under 2 ms).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/vocals/VocalPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct VocalRig
{
    VocalRig()
    {
        for (int i = 0; i < sv::ui::PageContext::vocalTapSize; ++i)
            context.ringLeft[(size_t) i] = context.ringRight[(size_t) i] = 0.3f * std::sin (0.05f * (float) i);
        panel.setSize (1120, 760);
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    VocalPanel panel{ context, 1, [] {} };
};

void BM_VocalPanelReadScopeWithNewAudio (benchmark::State& state)
{
    VocalRig rig;
    int write = 0;
    for (auto _ : state)
    {
        write = (write + 512) & (sv::ui::PageContext::vocalTapSize - 1);
        rig.context.ringWrite = write;
        rig.panel.readScope();
        benchmark::DoNotOptimize (rig.panel.spectrum[64]);
    }
}
BENCHMARK (BM_VocalPanelReadScopeWithNewAudio)->Unit (benchmark::kMicrosecond);

void BM_VocalPanelTickWithNothingNew (benchmark::State& state)
{
    VocalRig rig;
    const auto now = juce::Time::getMillisecondCounter();
    for (auto _ : state)
        rig.panel.tick (now);
}
BENCHMARK (BM_VocalPanelTickWithNothingNew)->Unit (benchmark::kMicrosecond);

/** A panel at 1600 x 1000 with a played vocal's spectrum and scopes and an analysis on its card. */
struct PaintRig : VocalRig
{
    explicit PaintRig (int module)
    {
        panel.setSize (1600, 1000);
        panel.selected = module;
        panel.layoutDetail();
        panel.chain.on = true;
        panel.chain.analysis = "Level: a little quiet\nSibilance: strong around 7 kHz\nLow rumble under 90 Hz\nA dry, close take";
        for (int i = 0; i < sv::ui::PageContext::vocalTapSize; i += 512)
        {
            context.ringWrite = i;
            panel.readScope();
        }
    }

    juce::Image target{ juce::Image::ARGB, 1600, 1000, true };
};

void BM_VocalPanelCardRebuild (benchmark::State& state)
{
    PaintRig rig ((int) state.range (0));
    juce::Graphics g (rig.target);
    for (auto _ : state)
    {
        rig.panel.needsRedraw = true;
        rig.panel.paint (g);
    }
}
BENCHMARK (BM_VocalPanelCardRebuild)->Arg (0)->Arg (6)->Unit (benchmark::kMillisecond);

void BM_VocalPanelPictureRepaint (benchmark::State& state)
{
    PaintRig rig ((int) state.range (0));
    juce::Graphics g (rig.target);
    rig.panel.paint (g);
    g.reduceClipRegion (sv::ui::vocalchain::Card (1600, 1000).pictureRepaint());
    for (auto _ : state)
        rig.panel.paint (g);
}
BENCHMARK (BM_VocalPanelPictureRepaint)->DenseRange (0, 6)->Unit (benchmark::kMillisecond);
} // namespace
