// The studio's rows, rebuilt by every mouse event and paint: 16 tracks in 4 groups, one of them folded.
// Its full paint at 1600 x 1000 (target under 8 ms in a release build): 16 tracks whose lanes show
// 4-minute stems, the whole song in view; the waveform columns alone, the part that scans the
// envelopes (about 96000 points a track); and a poll tick's repaint decision when nothing changed
// (target under 0.5 ms), which must ask for no paint.

#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/studio/StudioDrawRules.h"
#include "ui/pages/studio/StudioView.h"
#include "ui/pages/studio/StudioViewRules.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
void BM_StudioRowsOfSixteenTracksInFourGroups (benchmark::State& state)
{
    std::vector<juce::String> groups;
    for (int t = 0; t < 16; ++t)
        groups.push_back (t % 5 == 4 ? juce::String() : "group " + juce::String (t % 4));
    const std::set<juce::String> folded = { "group 2" };
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::studio::buildRows (groups, folded));
}
BENCHMARK (BM_StudioRowsOfSixteenTracksInFourGroups)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
/** A studio over 16 tracks sharing one 4-minute mono stem, its envelope read before the timing. */
struct PaintedStudio
{
    PaintedStudio()
    {
        folder.createDirectory();
        const int frames = 240 * 48000;
        std::vector<float> samples ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            samples[(size_t) i] = 0.4f * (float) std::sin (0.03 * i) * (float) (0.5 + 0.5 * std::sin (i / 48000.0));
        sv::song::WavFileWriter writer (stem, 48000.0, 1, 16);
        const float* channels[] = { samples.data() };
        writer.write (channels, frames);
        writer.finish();

        auto& status = context.shownStatus;
        status.songOpen = true;
        status.song.bpm = 120.0; // 2 s a bar: 120 bars
        for (int s = 0; s < 8; ++s)
            status.song.sections.push_back ({ "part", s * 15, 15, 0.5f });
        for (int t = 0; t < 16; ++t)
        {
            sv::song::TrackInfo info;
            info.name = "track " + juce::String (t + 1);
            info.source = "brakkensol: keys";
            info.file = stem.getFullPathName();
            info.silent.add (4096 * t, 4096 * t + 2048);
            status.trackInfos.push_back (info);
        }
        studio = std::make_unique<StudioView> (context);
        studio->setSize (1600, 1000);
        studio->laneHeight = 42;
        while (!studio->envelopesReady())
            sv::plugin::HeadlessHost::pumpMessages (10);
    }
    ~PaintedStudio()
    {
        studio.reset();
        folder.deleteRecursively();
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("studio-bench", "");
    juce::File stem = folder.getChildFile ("stem.wav");
    std::unique_ptr<StudioView> studio;
};

void BM_StudioFullPaintSixteenLanesOfFourMinutes (benchmark::State& state)
{
    PaintedStudio painted;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        painted.studio->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (400, 60));
    }
    state.counters["clips"] = (double) painted.studio->clipHits.size();
}
BENCHMARK (BM_StudioFullPaintSixteenLanesOfFourMinutes)->Unit (benchmark::kMillisecond);

void BM_StudioWaveformColumnsSixteenLanes (benchmark::State& state)
{
    PaintedStudio painted;
    const auto* env = painted.studio->envelopeOf (painted.stem);
    const double sb = sv::ui::studio::framesPerBar (120.0, env->sampleRate);
    const double barsPerPixel = 120.0 / (1600.0 - 324.0);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int t = 0; t < 16; ++t)
            for (double x = 0.0; x < 1600.0 - 324.0; x += 0.5)
                sum += sv::ui::studio::columnRange (*env, sb, x * barsPerPixel, (x + 0.5) * barsPerPixel).first;
        benchmark::DoNotOptimize (sum);
    }
}
BENCHMARK (BM_StudioWaveformColumnsSixteenLanes)->Unit (benchmark::kMillisecond);

void BM_StudioTickDecisionWhenNothingChanged (benchmark::State& state)
{
    PaintedStudio painted;
    auto& studio = *painted.studio;
    studio.buildRows();
    const auto& status = painted.context.shownStatus;
    studio.tickChanges ({ status, juce::Time::getMillisecondCounter() }); // the first tick paints
    int paints = 0;
    for (auto _ : state)
        paints += studio.tickChanges ({ status, juce::Time::getMillisecondCounter() }) ? 1 : 0;
    if (paints > 0)
        state.SkipWithError ("an idle studio asked for a paint");
}
BENCHMARK (BM_StudioTickDecisionWhenNothingChanged)->Unit (benchmark::kMicrosecond);
} // namespace
