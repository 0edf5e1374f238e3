// The grains page's drawing at 1600 x 1000 over a ten-minute sound with 96 live grains, three notes
// held, 16 chops and a message: the whole page with its controls (target under 8 ms) and what the
// page's tick repaints, the display, the cell row and the meter in one clipped paint (under 3 ms);
// each also with no grain sounding. Headless, into an image.

#include "plugin/HeadlessHost.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/grains/GrainsPage.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int pageW = 1600, pageH = 1000;

std::shared_ptr<sv::grains::Source> tenMinutes()
{
    auto source = std::make_shared<sv::grains::Source>();
    source->rate = 44100.0;
    source->buffer.setSize (2, (int) (600.0 * source->rate));
    source->buffer.clear();
    source->name = "Ten minute field recording";
    source->bpm = 92.0;
    source->key = "F minor";
    for (size_t i = 0; i < source->peaks.size(); ++i)
        source->peaks[i] = 0.5f + 0.5f * std::sin ((float) i * 0.05f);
    return source;
}

struct GrainsDrawn
{
    explicit GrainsDrawn (int grains = 96)
    {
        context.grainSource = tenMinutes();
        context.grainsLoaded = true;
        context.grains.chops = 16;
        auto& live = context.grainsDisplay;
        for (size_t i = 0; i < (size_t) grains; ++i)
        {
            live.grainPos[i] = (float) i / 96.0f;
            live.grainLevel[i] = 0.3f + 0.007f * (float) i;
        }
        live.liveGrains = grains;
        live.currentStep = 5;
        live.lastNote = 64;
        live.heldNotes = 3;
        live.peak = 0.7f;
        page.setSize (pageW, pageH);
        page.selectedCell = 3;
        page.onMessage ("Took chords (bars 3-10)");
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    GrainsPage page{ context, theme };
    juce::Image image{ juce::Image::ARGB, pageW, pageH, true };
};

void BM_GrainsPagePaint (benchmark::State& state)
{
    GrainsDrawn drawn ((int) state.range (0));
    for (auto _ : state)
    {
        juce::Graphics g (drawn.image);
        drawn.page.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GrainsPagePaint)->Arg (96)->Arg (0)->Unit (benchmark::kMillisecond);

void BM_GrainsPageTickPaint (benchmark::State& state)
{
    GrainsDrawn drawn ((int) state.range (0));
    juce::RectangleList<int> regions;
    for (const auto& area : sv::ui::grains::tickRegions (pageW, pageH, drawn.page.outputDial.getBounds()))
        regions.add (area);
    for (auto _ : state)
    {
        juce::Graphics g (drawn.image);
        g.reduceClipRegion (regions);
        drawn.page.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GrainsPageTickPaint)->Arg (96)->Arg (0)->Unit (benchmark::kMillisecond);
} // namespace
