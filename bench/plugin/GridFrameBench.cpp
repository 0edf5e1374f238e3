// The grids' frame on an editor's page context: handing a 5,000-note drum part's loop to the drum
// player, with and without the song's feel (target under 1 ms), and painting a 1600 x 1000 drum grid
// of 12 rows over a 200-bar song of 40 sections (target under 8 ms; only what is in view is drawn).

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/track/DrumGrid.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct GridRig
{
    GridRig()
    {
        folder.createDirectory();
        auto& p = host.processor();
        sv::song::Song song;
        song.title = "bench";
        sv::song::Part drums;
        drums.name = "drums";
        drums.kind = sv::song::PartKind::drums;
        song.parts.push_back (drums);
        sv::song::TrackInfo info;
        info.name = "drums";
        p.song.openSong (song, { info }, folder);
        editor = std::make_unique<SkyvendaleEditor> (p);
        grid = std::make_unique<DrumGrid> (editor->pageContext, theme);
        grid->setSize (1600, 1000);
        grid->track = 0;
        grid->bars = 200;
        for (int s = 0; s < 40; ++s)
            grid->sections.push_back ({ (s % 2 == 0 ? "verse " : "chorus ") + std::to_string (s / 2 + 1), s * 5, 5, 0.5f });
        for (int i = 0; i < 5000; ++i)
            grid->notes.push_back ({ i * 0.16, 0.0, 36 + i % 8, 0.8f, false, -1 });
        grid->rows = { 60, 57, 51, 49, 46, 42, 39, 38, 45, 70, 37, 36 };
    }

    ~GridRig()
    {
        grid.reset();
        editor.reset();
        HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    using HeadlessHost = sv::plugin::HeadlessHost;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    const sv::ui::Theme* theme = sv::ui::theme (0);
    std::unique_ptr<DrumGrid> grid;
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
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.grid->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GridFramePaint1600x1000)->Unit (benchmark::kMillisecond);
} // namespace
