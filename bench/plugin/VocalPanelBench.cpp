// The vocal chain panel's live step: reading the tap with one 4096-point transform (target under
// 0.3 ms in a release build), and a tick with no new audio (target under 0.5 ms).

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
} // namespace
