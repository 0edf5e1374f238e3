// The sample-sources panel over 2,000 packs: its paint with a search (only the rows in view drawn;
// target under 3 ms), the search over every row (target under 1 ms), and ALL OFF over 500 rows as one
// rewrite of "sources.json". The SOUND page's grain view: its paint while playing (target under
// 0.5 ms) and the overview of a 60 s sound, made once per source.

#include "plugin/HeadlessHost.h"
#include "song/library/PackSources.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/sound/GrainView.h"
#include "ui/pages/write/SourcesPanel.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<sv::song::library::PackRow> manyPacks (int count)
{
    std::vector<sv::song::library::PackRow> rows;
    for (int i = 0; i < count; ++i)
    {
        sv::song::library::PackRow row;
        row.kind = i % 3;
        row.pack = "Pack " + juce::String (i).paddedLeft ('0', 4) + (i % 7 == 0 ? " Piano Sessions" : " Drum Tools");
        for (int s = 0; s < 40; ++s)
            row.names.add ("sample " + juce::String (s) + (s == 39 ? " keys" : " hit"));
        row.count = row.names.size();
        row.on = i % 2 == 0;
        rows.push_back (std::move (row));
    }
    return rows;
}

// The panel over 2,000 packs, scrolled into the list, with a search every row matches through a sample;
// each paint is clipped to clip.
void paintPanel (benchmark::State& state, juce::Rectangle<int> clip)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    SourcesPanel panel (context, theme);
    panel.setSize (1120, 760);
    panel.setRows (manyPacks (2000));
    panel.tab = 0;
    panel.searchBox.setText ("keys", juce::dontSendNotification);
    panel.firstRow = 600;
    juce::Image image (juce::Image::ARGB, 1120, 760, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        panel.paintEntireComponent (g, false);
    }
}

void BM_SourcesPanelPaint (benchmark::State& state)
{
    paintPanel (state, { 0, 0, 1120, 760 });
}
BENCHMARK (BM_SourcesPanelPaint)->Unit (benchmark::kMillisecond);

// What a scroll or a switch repaints: the list area alone.
void BM_SourcesPanelListPaint (benchmark::State& state)
{
    paintPanel (state, sv::ui::sources::geometry (1120, 760).list());
}
BENCHMARK (BM_SourcesPanelListPaint)->Unit (benchmark::kMillisecond);

void BM_SourcesShownWithASearch (benchmark::State& state)
{
    const auto rows = manyPacks (2000);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::sources::shown (rows, 0, "piano"));
}
BENCHMARK (BM_SourcesShownWithASearch)->Unit (benchmark::kMicrosecond);

// What a paint searches: the shown rows through the names index the panel keeps (target under 1 ms).
void BM_SourcesShownThroughTheIndex (benchmark::State& state)
{
    const auto rows = manyPacks (2000);
    const auto index = sv::ui::sources::searchIndex (rows);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::sources::shownRows (rows, index, 0, "piano"));
}
BENCHMARK (BM_SourcesShownThroughTheIndex)->Unit (benchmark::kMicrosecond);

// ALL OFF over 500 packs, then ALL ON again: two rewrites of the file an iteration.
void BM_SourcesAllOffFiveHundred (benchmark::State& state)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    folder.createDirectory();
    sv::song::library::PackSources sources (folder.getChildFile ("sources.json"));
    std::vector<std::pair<int, juce::String>> packs;
    for (const auto& row : manyPacks (500))
        packs.emplace_back (row.kind, row.pack);
    for (auto _ : state)
    {
        sources.setPacksOn (packs, false);
        sources.setPacksOn (packs, true);
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_SourcesAllOffFiveHundred)->Unit (benchmark::kMillisecond);

void BM_GrainViewPaintPlaying (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    auto sound = std::make_shared<sv::SourceSound>();
    sound->samples.assign (48000 * 4, 0.3f);
    context.liveSounds[0] = sound;
    context.liveState.playing = true;
    GrainView view (context);
    view.setSize (508, 92);
    double now = 0.0;
    view.clock = [&now] { return now; };
    juce::Image image (juce::Image::ARGB, 508, 92, true);
    for (auto _ : state)
    {
        now += 0.033; // one editor tick a paint: a spawn each time, grains ageing out
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GrainViewPaintPlaying)->Unit (benchmark::kMicrosecond);

void BM_GrainViewShapeOfSixtySeconds (benchmark::State& state)
{
    std::vector<float> samples ((size_t) 48000 * 60);
    juce::Random rng (3);
    for (auto& s : samples)
        s = rng.nextFloat() * 2.0f - 1.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::grainview::shapeOf (samples));
}
BENCHMARK (BM_GrainViewShapeOfSixtySeconds)->Unit (benchmark::kMillisecond);
} // namespace
