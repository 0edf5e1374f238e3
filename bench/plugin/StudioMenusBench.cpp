// The studio's add menu and track menu on the message thread: their lines over a 16-track status
// (target: microseconds), the popup menus the view makes of them with the colour grid, and the empty
// audio track's half second of silence written through the atomic writer (target: under 5 ms).

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/studio/StudioMenuRules.h"
#include "ui/pages/studio/StudioView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
namespace rules = sv::ui::studio;

std::vector<sv::song::TrackInfo> sixteenTracks()
{
    std::vector<sv::song::TrackInfo> infos;
    for (int t = 0; t < 16; ++t)
    {
        sv::song::TrackInfo info;
        info.name = "track " + juce::String (t + 1);
        info.file = "/song/stems/" + info.name + ".wav";
        info.group = t < 8 ? juce::String() : "group " + juce::String (t / 4);
        info.swappable = t % 2 == 0;
        infos.push_back (info);
    }
    return infos;
}

void BM_StudioAddMenuLines (benchmark::State& state)
{
    const std::vector<int> counts (17, 12);
    for (auto _ : state)
        benchmark::DoNotOptimize (rules::addMenuLines (counts, true));
}
BENCHMARK (BM_StudioAddMenuLines)->Unit (benchmark::kMicrosecond);

void BM_StudioTrackMenuLinesOfSixteen (benchmark::State& state)
{
    const auto infos = sixteenTracks();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (rules::trackMenuLines (infos, 5, { 5 }));
        benchmark::DoNotOptimize (rules::trackMenuLines (infos, 5, rules::actedOnTracks ({ 1, 3, 5 }, 5)));
    }
}
BENCHMARK (BM_StudioTrackMenuLinesOfSixteen)->Unit (benchmark::kMicrosecond);

/** The popup menus as the view builds them to show, the track menu with its colour grid. */
void BM_StudioMenusAsPopups (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    context.shownStatus.songOpen = true;
    context.shownStatus.trackInfos = sixteenTracks();
    context.shownStatus.loopCounts.assign (17, 12);
    StudioView studio (context);
    studio.setSize (1600, 1000);
    studio.pickedTracks = { 1, 3, 5 };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (studio.addMenu());
        benchmark::DoNotOptimize (studio.trackMenu (studio.trackMenuTarget (5)));
    }
}
BENCHMARK (BM_StudioMenusAsPopups)->Unit (benchmark::kMicrosecond);

void BM_StudioEmptyTakeWrite (benchmark::State& state)
{
    TempFolder scratch;
    const auto file = scratch.folder.getChildFile ("Audio 01 (empty).wav");
    for (auto _ : state)
        benchmark::DoNotOptimize (rules::writeEmptyTake (file));
}
BENCHMARK (BM_StudioEmptyTakeWrite)->Unit (benchmark::kMillisecond);
} // namespace
