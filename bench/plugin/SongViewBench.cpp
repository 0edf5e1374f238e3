// The section view over a 40-section song: a poll tick's refresh when nothing changed (target under
// 0.5 ms, nothing allocated besides the status copy, which the poll makes anyway) and a paint at
// 1600 x 1000 on the write page and as the studio's strip (target: within the 8 ms page budget).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/write/SongView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct ShapeRig
{
    explicit ShapeRig (bool inStudio)
    {
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.songVersion = 1;
        s.song.title = "bench";
        s.song.bpm = 120.0;
        const char* names[] = { "verse ", "chorus ", "bridge ", "drop " };
        int first = 0;
        for (int i = 0; i < 40; ++i)
        {
            const int bars = 4 + (i % 3) * 2;
            s.song.sections.push_back ({ names[i % 4] + std::to_string (i / 4 + 1), first, bars, 0.2f + 0.02f * (float) i });
            first += bars;
        }
        view.inStudio = inStudio;
        view.setSize (1600, inStudio ? 120 : 1000);
        view.refresh ({ s, juce::Time::getMillisecondCounter() });
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    SongView view{ context };
};

void BM_SongViewRefreshUnchanged (benchmark::State& state)
{
    ShapeRig rig (false);
    for (auto _ : state)
        rig.view.refresh ({ rig.context.shownStatus, juce::Time::getMillisecondCounter() });
}
BENCHMARK (BM_SongViewRefreshUnchanged)->Unit (benchmark::kMicrosecond);

void BM_SongViewPaint (benchmark::State& state)
{
    ShapeRig rig (state.range (0) != 0);
    juce::Image image (juce::Image::ARGB, rig.view.getWidth(), rig.view.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.view.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_SongViewPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
