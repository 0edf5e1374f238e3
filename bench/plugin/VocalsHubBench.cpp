// The vocals hub over 16 vocal tracks sharing one stem: its full paint at 1600 x 1000 with every lane's
// envelope read and its tiles (target under 8 ms in a release build), the same paint when its drawing
// must be made anew, the poll's rebuild and tick when nothing changed (target under 0.5 ms), and one
// envelope of a 10-minute stem, the time a reader takes.

#include "base/AudioIn.h"
#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/vocals/VocalsHub.h"
#include "ui/pages/vocals/VocalsHubRules.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
/** Writes seconds of a mono sine that swells, at 48 kHz. */
void writeStem (const juce::File& file, int seconds)
{
    const int frames = seconds * 48000;
    std::vector<float> samples ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = 0.4f * (float) std::sin (0.03 * i) * (float) (0.5 + 0.5 * std::sin (i / 48000.0));
    sv::song::WavFileWriter writer (file, 48000.0, 1, 16);
    const float* channels[] = { samples.data() };
    writer.write (channels, frames);
    writer.finish();
}

/** A hub over 16 vocal tracks, their shared stem's envelope read before the timing. */
struct PaintedHub
{
    PaintedHub()
    {
        folder.createDirectory();
        writeStem (stem, 60);
        auto& status = context.shownStatus;
        status.songOpen = true;
        for (int t = 0; t < 16; ++t)
        {
            sv::song::TrackInfo info;
            info.name = "vocal " + juce::String (t + 1);
            info.source = "my vocals: take " + juce::String (t + 1);
            info.file = stem.getFullPathName();
            info.vocal = true;
            info.tuned = t % 3 == 0;
            status.trackInfos.push_back (info);
        }
        hub = std::make_unique<VocalsHub> (context, theme);
        hub->setSize (1600, 1000);
        hub->rebuild();
        juce::Image image (juce::Image::ARGB, 1600, 1000, true);
        while (hub->waveOf (stem) == nullptr)
        {
            juce::Graphics g (image);
            hub->paint (g);
            sv::plugin::HeadlessHost::pumpMessages (10);
        }
    }
    ~PaintedHub()
    {
        hub.reset();
        folder.deleteRecursively();
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hub-bench", "");
    juce::File stem = folder.getChildFile ("vocal.wav");
    std::unique_ptr<VocalsHub> hub;
};

void BM_VocalsHubPaintSixteenRows (benchmark::State& state)
{
    PaintedHub painted;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        painted.hub->paint (g);
        for (auto* tile : painted.hub->tiles)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (tile->getPosition());
            tile->paint (g);
        }
        benchmark::DoNotOptimize (image.getPixelAt (400, 120));
    }
    state.counters["rows"] = (double) painted.hub->rows.size();
}
BENCHMARK (BM_VocalsHubPaintSixteenRows)->Unit (benchmark::kMillisecond);

// The same paint when what it shows changed every time (a new status line): the drawing made afresh.
void BM_VocalsHubPaintSixteenRowsDrawnAnew (benchmark::State& state)
{
    PaintedHub painted;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    int n = 0;
    for (auto _ : state)
    {
        painted.hub->status = "Made stack " + juce::String (++n);
        juce::Graphics g (image);
        painted.hub->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (400, 120));
    }
}
BENCHMARK (BM_VocalsHubPaintSixteenRowsDrawnAnew)->Unit (benchmark::kMillisecond);

void BM_VocalsHubTickWhenNothingChanged (benchmark::State& state)
{
    PaintedHub painted;
    auto& hub = *painted.hub;
    const auto& status = painted.context.shownStatus;
    hub.refresh ({ status, juce::Time::getMillisecondCounter() });
    for (auto _ : state)
        hub.refresh ({ status, juce::Time::getMillisecondCounter() });
    if (painted.context.calls.count ("wakeVoiceHelper") > 0)
        state.SkipWithError ("the helper was asked for without the voice features");
}
BENCHMARK (BM_VocalsHubTickWhenNothingChanged)->Unit (benchmark::kMicrosecond);

void BM_VocalsHubEnvelopeOfATenMinuteStem (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hub-envelope", "");
    folder.createDirectory();
    const auto stem = folder.getChildFile ("ten minutes.wav");
    writeStem (stem, 600);
    for (auto _ : state)
    {
        auto reader = sv::audioin::open (stem);
        if (reader == nullptr)
        {
            state.SkipWithError ("the stem didn't open");
            break;
        }
        benchmark::DoNotOptimize (sv::ui::hub::readEnvelope (*reader));
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_VocalsHubEnvelopeOfATenMinuteStem)->Unit (benchmark::kMillisecond);
} // namespace
