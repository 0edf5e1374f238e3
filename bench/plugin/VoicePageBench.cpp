// The voice page on every poll tick: refresh with nothing changed on a 16-track song (target under
// 0.5 ms in a release build), the song side rebuilt for 40 sections, and a new snapshot of 200 voices
// taken, with the same voices (the chooser left alone) and with a changed list (refilled).

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/voice/VoicePage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct VoiceBench
{
    explicit VoiceBench (int sections)
    {
        auto& status = context.shownStatus;
        status.songOpen = true;
        status.songVersion = 1;
        status.song.bpm = 120.0;
        for (int s = 0; s < sections; ++s)
            status.song.sections.push_back ({ "part " + std::to_string (s), s * 8, 8, 0.5f });
        for (int t = 0; t < 16; ++t)
        {
            sv::song::TrackInfo info;
            info.name = "track " + juce::String (t + 1);
            status.trackInfos.push_back (info);
        }
        page = std::make_unique<VoicePage> (context, theme);
        page->setSize (1120, 760);
        page->refresh ({ context.status(), 0 });
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    std::unique_ptr<VoicePage> page;
};

void VoicePageRefreshUnchanged (benchmark::State& state)
{
    VoiceBench bench (4);
    const sv::ui::Tick tick{ bench.context.status(), 0 };
    for (auto _ : state)
        bench.page->refresh (tick);
}
BENCHMARK (VoicePageRefreshUnchanged);

void VoicePageSongSide40Sections (benchmark::State& state)
{
    VoiceBench bench (40);
    const sv::ui::Tick tick{ bench.context.status(), 0 };
    for (auto _ : state)
    {
        bench.page->seenSong = -1;
        bench.page->refresh (tick);
    }
}
BENCHMARK (VoicePageSongSide40Sections);

void VoicePageSnapshot200Voices (benchmark::State& state)
{
    VoiceBench bench (4);
    sv::voice::Snapshot a, b;
    for (int v = 0; v < 200; ++v)
    {
        a.voices.add ("voice " + juce::String (v));
        b.voices.add ("voice " + juce::String (v) + (v == 199 ? " new" : ""));
    }
    const bool changing = state.range (0) != 0;
    bench.page->setSnapshot (a);
    int i = 0;
    for (auto _ : state)
        bench.page->setSnapshot (changing && (++i % 2) != 0 ? b : a);
}
BENCHMARK (VoicePageSnapshot200Voices)->Arg (0)->Arg (1);
} // namespace
