// The voice page's version rows: a 3-minute 44.1 kHz version laid on song time at 48 kHz (the worker's
// part of preparing it), and a layout pass over nine rows (target under 0.5 ms in a release build).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/voice/VoiceRowRules.h"
#include "ui/pages/voice/VoiceRows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
void VoiceRowPrepareThreeMinutes (benchmark::State& state)
{
    juce::AudioBuffer<float> version (2, 180 * 44100);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < version.getNumSamples(); ++i)
            version.setSample (ch, i, 0.3f * std::sin ((float) i * 0.01f));
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::voicepage::preparedBuffer (version, 44100.0, 30.0));
}
BENCHMARK (VoiceRowPrepareThreeMinutes)->Unit (benchmark::kMillisecond);

void VoiceRowsLayoutNineRows (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    VoicePage page (context, theme);
    page.setSize (1120, 760);
    sv::voice::Snapshot s;
    s.connected = true;
    s.counter = 1;
    sv::voice::Job job;
    job.id = "00aa11bb22cc";
    job.state = "done";
    job.title = "night";
    for (int n = 1; n <= 9; ++n)
        job.results.push_back ({ n, "", "hold me close", 80, 90 });
    s.jobs.push_back (job);
    page.setSnapshot (s);
    for (auto _ : state)
        page.resized();
}
BENCHMARK (VoiceRowsLayoutNineRows)->Unit (benchmark::kMicrosecond);
} // namespace
