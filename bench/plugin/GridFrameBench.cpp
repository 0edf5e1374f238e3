// The grids' frame on an editor's page context: handing a 5,000-note drum part's loop to the drum
// player, with and without the song's feel (target under 1 ms), and painting a 1600 x 1000 drum grid
// of 12 rows over a 200-bar song of 40 sections (target under 8 ms; only what is in view is drawn).

#include "GridBenchRig.h"
#include "ui/pages/track/DrumGrid.h"

#include <benchmark/benchmark.h>

namespace
{
struct GridRig : svbench::GridBenchRig<DrumGrid>
{
    GridRig() : GridBenchRig (sv::song::PartKind::drums)
    {
        for (int i = 0; i < 5000; ++i)
            grid->notes.push_back ({ i * 0.16, 0.0, 36 + i % 8, 0.8f, false, -1 });
        grid->rows = { 60, 57, 51, 49, 46, 42, 39, 38, 45, 70, 37, 36 };
    }
};

void BM_GridSendLoopOf5000Notes (benchmark::State& state)
{
    GridRig rig;
    rig.grid->pickStart = 0.0;
    rig.grid->pickEnd = 800.0; // every note in the loop
    for (auto _ : state)
        rig.grid->sendLoop();
}
BENCHMARK (BM_GridSendLoopOf5000Notes)->Unit (benchmark::kMicrosecond);

void BM_DrumGridSendLoopWithFeelOf5000Notes (benchmark::State& state)
{
    GridRig rig;
    rig.grid->pickStart = 0.0;
    rig.grid->pickEnd = 800.0;
    rig.grid->feel.valid = true;
    rig.grid->feel.swing16 = 0.25f;
    rig.grid->feel.snareLate = 0.06f;
    rig.grid->feel.accent[1] = 0.65f;
    for (auto _ : state)
        rig.grid->sendLoop();
}
BENCHMARK (BM_DrumGridSendLoopWithFeelOf5000Notes)->Unit (benchmark::kMicrosecond);

void BM_GridFramePaint1600x1000 (benchmark::State& state)
{
    GridRig rig;
    rig.grid->viewStart = 320.0;
    rig.grid->viewBeats = 32.0;
    rig.grid->pickStart = 320.0;
    rig.grid->pickEnd = 336.0;
    for (auto _ : state)
        rig.paint();
}
BENCHMARK (BM_GridFramePaint1600x1000)->Unit (benchmark::kMillisecond);
} // namespace
