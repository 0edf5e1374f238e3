// The overlays over the editor, headless: the update notice's and the guided tour's paint over a
// 1600 x 1000 editor (target: under 8 ms each), and the
// editor's call that starts the process's check (it must return in microseconds: the request runs on
// its own thread, and after the first call nothing is started at all).

#include "services/UpdateCheck.h"
#include "ui/Tour.h"
#include "ui/UpdateNotice.h"
#include "ui/look/SkyvendaleLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_UpdateNoticePaint (benchmark::State& state)
{
    SkyvendaleLookAndFeel look;
    juce::Component editor;
    editor.setLookAndFeel (&look);
    editor.setSize (1600, 1000);
    std::unique_ptr<UpdateNotice> notice;
    sv::ui::showUpdateNotice (editor, notice, look.theme, "v0.1.213");
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        notice->paintEntireComponent (g, false);
    }
    notice.reset();
    editor.setLookAndFeel (nullptr);
}
BENCHMARK (BM_UpdateNoticePaint)->Unit (benchmark::kMillisecond);

void BM_TourPaint (benchmark::State& state)
{
    SkyvendaleLookAndFeel look;
    sv::ui::TourTargets targets;
    targets.referenceArea = [] { return juce::Rectangle<int> (28, 100, 1000, 290); };
    Tour tour (sv::ui::tourSteps (targets), nullptr, nullptr);
    tour.setLookAndFeel (&look);
    tour.setSize (1600, 1000);
    tour.go (2);
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        tour.paintEntireComponent (g, false);
    }
    tour.setLookAndFeel (nullptr);
}
BENCHMARK (BM_TourPaint)->Unit (benchmark::kMillisecond);

void BM_CheckForUpdateCall (benchmark::State& state)
{
    // A feed nothing listens on: the one request fails at once, off the measured thread.
    sv::update::Feed feed;
    feed.address = "http://127.0.0.1:9/latest";
    sv::update::setFeed (feed);
    sv::update::resetForTests();
    SkyvendaleLookAndFeel look;
    juce::Component editor;
    std::unique_ptr<UpdateNotice> notice;
    for (auto _ : state)
        sv::ui::checkForUpdate (editor, notice, look.theme);
    sv::update::resetForTests();
    sv::update::setFeed (feed); // never the real feed from a bench
}
BENCHMARK (BM_CheckForUpdateCall)->Unit (benchmark::kMicrosecond);
} // namespace
