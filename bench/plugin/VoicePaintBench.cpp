// The voice page's painting at the editor's scale for a 1600 x 1000 window, with a helper job running
// in its third stage: the whole page with its children (target under 8 ms) and the status panel's
// repaint that the 33 ms timer asks for, the four wave paths among it (target under 2 ms).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/voice/VoicePage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
struct PaintBench
{
    PaintBench()
    {
        page = std::make_unique<VoicePage> (context, theme);
        page->stopTimer();
        page->setSize (1064, 604); // the page inside the editor's 1120 x 760
        sv::voice::Snapshot s;
        s.connected = true;
        s.counter = 1;
        s.voices = { "Ada", "Me" };
        s.stages = { { "sing", "Singing" }, { "score", "Score" }, { "clean", "Clean" }, { "voice", "Voice" }, { "mix", "Mix" } };
        sv::voice::Job job;
        job.id = "0123456789ab";
        job.state = "running";
        job.stage = "clean";
        job.note = "Round 2: 1 of 4 takes kept";
        job.title = "Hold me close";
        job.created = (double) juce::Time::currentTimeMillis() / 1000.0 - 65.0;
        s.jobs.push_back (job);
        page->setSnapshot (s);
        page->wordsBox.setText ("[Chorus]\nhold me close\nnever let go\nhold me close\nnever let go", juce::dontSendNotification);
    }

    static constexpr float scale = std::min (1600.0f / 1120.0f, 1000.0f / 760.0f);

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    std::unique_ptr<VoicePage> page;
    juce::Image image{ juce::Image::ARGB, (int) (1064 * scale) + 1, (int) (604 * scale) + 1, true };
};

void VoicePageFullPaint (benchmark::State& state)
{
    PaintBench bench;
    for (auto _ : state)
    {
        juce::Graphics g (bench.image);
        g.addTransform (juce::AffineTransform::scale (PaintBench::scale));
        bench.page->paintEntireComponent (g, true);
        bench.page->clock += 1.0f / 30.0f;
    }
}
BENCHMARK (VoicePageFullPaint)->Unit (benchmark::kMillisecond);

void VoicePageStatusRepaint (benchmark::State& state)
{
    PaintBench bench;
    const int right = (int) std::nearbyint (0.47 * 1064 + 14.0);
    const juce::Rectangle<int> area (right, 336, 1064 - right, 604 - 336);
    for (auto _ : state)
    {
        juce::Graphics g (bench.image);
        g.addTransform (juce::AffineTransform::scale (PaintBench::scale));
        g.reduceClipRegion (area);
        bench.page->paintEntireComponent (g, true);
        bench.page->clock += 1.0f / 30.0f;
    }
}
BENCHMARK (VoicePageStatusRepaint)->Unit (benchmark::kMillisecond);
} // namespace
