// The poll's page refreshes on a busy song: 16 tracks, every one a vocal row on the hub, a helper
// offering 200 voices with 20 jobs whose snapshot changes every tick (the worst case: a copy each
// tick). One tick of the refreshes a page runs, with the poll's status copy (target: well under 1 ms
// a tick on pages 0, 1 and 4); a rebuild of the 16 rows; a write suggestion; Draw & sing's tick with
// nothing changed (under 0.5 ms).

#include "plugin/HeadlessHost.h"
#include "plugin/SkyvendaleProcessor.h"
#include "song/files/AppFolder.h"
#include "ui/EditorRefreshRules.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/write/WriteRules.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
struct Busy
{
    Busy()
    {
        ::setenv ("SV_VOICE", "1", 1);
        auto settings = sv::song::appFolder().getChildFile ("settings.json");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("{\"tourDone\": true, \"voice\": \"voice 7\"}");
    }

    void open (SkyvendaleProcessor& p)
    {
        sv::song::Song song;
        song.title = "refresh bench";
        song.sections = { { "verse", 0, 8, 0.5f }, { "chorus", 8, 8, 0.9f } };
        std::vector<sv::song::TrackInfo> infos;
        for (int t = 0; t < 16; ++t)
        {
            sv::song::Part part;
            part.name = "vocal " + std::to_string (t);
            part.kind = t == 0 ? sv::song::PartKind::drums : sv::song::PartKind::lead;
            for (int n = 0; n < 400; ++n)
                part.notes.push_back ({ n * 0.25, 0.2, 60 + n % 12, 0.8f });
            song.parts.push_back (part);
            sv::song::TrackInfo info;
            info.name = juce::String (part.name);
            info.source = "splice: Vocal_Cmin_90_" + juce::String (t);
            info.vocal = true;
            info.tuned = t % 2 == 0;
            infos.push_back (info);
        }
        p.song.openSong (song, infos, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("refresh bench"));

        const std::lock_guard<std::mutex> guard (p.voice.lock);
        auto& s = p.voice.snapshot;
        s.connected = true;
        for (int v = 0; v < 200; ++v)
            s.voices.add ("voice " + juce::String (v) + (v % 10 == 9 ? ".prompt" : ""));
        for (int j = 0; j < 20; ++j)
        {
            sv::voice::Job job;
            job.id = juce::String::toHexString (0x100000000000LL + j);
            job.state = "running";
            job.results.resize (3);
            s.jobs.push_back (job);
        }
    }
};

// The worst case for the hub: the helper's snapshot moved since the last tick.
void touchSnapshot (SkyvendaleProcessor& p)
{
    const std::lock_guard<std::mutex> guard (p.voice.lock);
    ++p.voice.snapshot.counter;
}

void refreshTick (benchmark::State& state)
{
    const auto page = sv::ui::pageFromNumber ((int) state.range (0));
    Busy busy;
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    busy.open (p);
    SkyvendaleEditor editor (p);
    editor.vocals.tab = sv::ui::VocalTab::yourVocals;
    editor.setPage (page);
    editor.write.songView.shape.resize (2);
    for (auto _ : state)
    {
        touchSnapshot (p);
        editor.polled = p.song.getStatus();
        if (page == sv::ui::Page::studio)
            editor.refreshStudioMaster();
        if (page == sv::ui::Page::write || page == sv::ui::Page::studio)
            editor.write.refresh ({ editor.polled, editor.polledAt });
        if (page == sv::ui::Page::studio && editor.polled.songOpen)
            editor.refreshDock();
        if (page == sv::ui::Page::vocals)
            editor.vocals.hub.refresh ({ editor.polled, editor.polledAt });
        editor.refreshVoiceFeatures();
        editor.refreshAiLayerButton();
    }
    p.voice.setPollWanted (false);
    p.voice.stop();
}
BENCHMARK (refreshTick)->Arg (0)->Arg (1)->Arg (4)->Unit (benchmark::kMicrosecond);

void hubRebuild (benchmark::State& state)
{
    Busy busy;
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    busy.open (p);
    const sv::ui::Theme* theme = sv::ui::theme (2);
    SkyvendaleEditor editor (p); // the hub reaches the song through the editor's page context
    VocalsHub hub (editor.pageContext, theme);
    const auto status = p.song.getStatus();
    for (auto _ : state)
    {
        hub.rowsKey.clear();
        benchmark::DoNotOptimize (hub.rebuild (status));
    }
    state.counters["rows"] = (double) hub.rows.size();
}
BENCHMARK (hubRebuild)->Unit (benchmark::kMicrosecond);

void suggestion (benchmark::State& state)
{
    sv::song::Profile reference;
    reference.valid = true;
    reference.bpm = 140.0;
    reference.minor = true;
    reference.busy = 0.7f;
    reference.tone.valid = true;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::write::suggestion (reference));
}
BENCHMARK (suggestion)->Unit (benchmark::kMicrosecond);

// Draw & sing's tick when nothing changed: the poll's status copy and the page's refresh (target under
// 0.5 ms); the helper's snapshot stays as it was, so its voices are not copied again.
void drawSingTick (benchmark::State& state)
{
    Busy busy;
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    busy.open (p);
    SkyvendaleEditor editor (p);
    editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
    editor.polled = p.song.getStatus();
    editor.drawSing.refresh ({ editor.polled, editor.polledAt }); // the sections and voices once
    for (auto _ : state)
    {
        editor.polled = p.song.getStatus();
        editor.drawSing.refresh ({ editor.polled, editor.polledAt });
    }
    state.counters["voices"] = (double) editor.drawSing.voiceBox.getNumItems();
    p.voice.setPollWanted (false);
    p.voice.stop();
}
BENCHMARK (drawSingTick)->Unit (benchmark::kMicrosecond);
} // namespace
