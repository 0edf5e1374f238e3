// Effects on a 16-track song: switching a chain effect on and off again for one track, each switch
// handed to the audio side and saved with the song (target under 20 ms a switch), beside the song's
// save of a chain alone (the save's share); and the effects browser's paint at 220 x 620 (target
// under 1 ms).

#include "SixteenTracks.h"
#include "plugin/EffectChains.h"
#include "plugin/HeadlessHost.h"
#include "plugin/SkyvendaleProcessor.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/effects/Effects.h"

#include <benchmark/benchmark.h>

namespace
{
struct EffectsRig
{
    EffectsRig()
    {
        folder.createDirectory();
        svbench::openSixteenTracks (host.processor(), folder);
    }

    ~EffectsRig()
    {
        host.destroy();
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
};

// One iteration is two switches: reverb on, then off again.
void BM_EffectOnThenOffForATrack (benchmark::State& state)
{
    EffectsRig rig;
    auto& p = rig.host.processor();
    for (auto _ : state)
    {
        sv::fx::add (p, 3, "reverb");
        sv::fx::remove (p, 3, "reverb");
    }
}
BENCHMARK (BM_EffectOnThenOffForATrack)->Unit (benchmark::kMillisecond);

// The song's save of a changed chain alone, twice an iteration as above.
void BM_EffectChainSaveAlone (benchmark::State& state)
{
    EffectsRig rig;
    auto& song = rig.host.processor().song;
    auto chain = song.vocalChainOf (3);
    for (auto _ : state)
    {
        chain.on = !chain.on;
        song.setVocalChain (3, chain);
        chain.on = !chain.on;
        song.setVocalChain (3, chain);
    }
}
BENCHMARK (BM_EffectChainSaveAlone)->Unit (benchmark::kMillisecond);

void BM_EffectsBrowserPaint (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    sv::fx::Browser browser (context, theme);
    browser.setSize (220, 620);
    browser.hoverIndex = 3;
    juce::Image image (juce::Image::ARGB, 220, 620, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        browser.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_EffectsBrowserPaint)->Unit (benchmark::kMicrosecond);
} // namespace
