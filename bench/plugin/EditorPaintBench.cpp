// The editor's frame at 1600 x 1000: a full repaint of each page with its children (target under
// 8 ms; run it under a display too, through tests/ui/check/with-display.sh), the editor's own painting
// alone, one layout pass, and building an editor with its first paint at that size (under 200 ms).

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct OpenEditor
{
    OpenEditor()
    {
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
        editor->setSize (1600, 1000);
        host.processor().songTransport.setHostTempo (120.0);
        editor->polled.undoLabel = "delete Drums";
        editor->polled.songOpen = true;
        editor->polled.libraryCount = 1234;
    }

    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
};

void fullRepaint (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    for (auto _ : state)
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (fullRepaint)->Arg (0)->Arg (1)->Arg (3)->Arg (4)->Arg (5)->Unit (benchmark::kMillisecond);

void editorPaintOnly (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (editorPaintOnly)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);

void layoutPass (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    for (auto _ : state)
    {
        editor.resized();
        benchmark::DoNotOptimize (editor.studioArea.getHeight());
    }
}
BENCHMARK (layoutPass)->Arg (1)->Arg (3)->Unit (benchmark::kMicrosecond);

void constructAndFirstPaint (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    for (auto _ : state)
    {
        SkyvendaleEditor editor (host.processor());
        editor.setSize (1600, 1000);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (constructAndFirstPaint)->Unit (benchmark::kMillisecond);
} // namespace
