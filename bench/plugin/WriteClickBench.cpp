// The write button's click on the song panel as message-thread time (target under 1 ms): the prompt
// stored and read, the request built from the switches, the parameters, the host's tempo, the
// reference and the weather, up to its hand-over to the song job's submit. A recording context takes
// the request in the job's place (which would only store it under its lock and wake its thread), so
// no song is written. Typed prompt (1) or the reference's untouched description (0).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/write/SongPanel.h"

#include <benchmark/benchmark.h>

namespace
{
struct ClickRig
{
    explicit ClickRig (bool typed)
    {
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.hasReference = true;
        s.reference.valid = true;
        s.reference.bpm = 92.0;
        s.reference.key = 9;
        s.reference.minor = true;
        context.hostBpm = 123.456;
        context.weather.rain = 7.0f;
        panel.setSize (1120, 342);
        panel.autoPrompt = "trap, a minor, held 808, dusty keys";
        panel.prompt.setText (typed ? juce::String ("dark trap 140 in f minor with piano + flute sketch") : panel.autoPrompt,
                              juce::dontSendNotification);
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    SongPanel panel{ context, theme };
};

void BM_WriteClick (benchmark::State& state)
{
    ClickRig rig (state.range (0) != 0);
    for (auto _ : state)
    {
        rig.panel.writeButton.onClick();
        benchmark::DoNotOptimize (rig.context.writes.back().options.seed);
        rig.context.writes.clear();
    }
}
BENCHMARK (BM_WriteClick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
