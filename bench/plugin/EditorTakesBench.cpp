// The studio header's takes and master and the AI layer popup: the blurred backdrop of a 1600 x 1000
// editor (the snapshot and three draws, target under 8 ms), what "mix takes" costs the message
// thread (the click, and the posted call that builds the menu; together under 1 ms), and the master
// box's change, which returns at once while a worker masters.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "ui/Backdrop.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

namespace
{
using sv::plugin::HeadlessHost;

// An editor over a 16-track song open as take 2 of three; the other takes' song files list 16 parts.
struct TakesRig
{
    TakesRig()
    {
        juce::Array<juce::File> takes;
        for (int t = 0; t < 3; ++t)
        {
            const auto folder = scratch.folder.getChildFile ("Bench Song (take " + juce::String (t + 1) + ")");
            folder.createDirectory();
            juce::String parts;
            for (int i = 0; i < 16; ++i)
                parts << (i > 0 ? ", " : "") << R"({"name": "track )" << i << R"(", "source": "splice: Guitar_Loop_Cmin_120"})";
            folder.getChildFile ("song.json").replaceWithText (R"({"song": {"title": "Bench Song", "parts": [)" + parts + "]}}");
            takes.add (folder);
        }
        sv::song::Song song;
        song.title = "Bench Song (take 2)";
        song.bpm = 120.0;
        song.sections = { { "verse", 0, 8, 0.8f } };
        std::vector<sv::song::TrackInfo> infos;
        for (int i = 0; i < 16; ++i)
        {
            sv::song::Part part;
            part.name = "track " + juce::String (i * 2).toStdString();
            song.parts.push_back (part);
            sv::song::TrackInfo info;
            info.name = part.name;
            infos.push_back (info);
        }
        p.song.openSong (song, infos, takes[1]);
        p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status& status)
            {
                status.takes = takes;
                status.takeIndex = 1;
            });
        editor.polled = p.song.getStatus();
    }

    void waitForWorkers()
    {
        while (p.jobs.load() > 0)
            juce::Thread::sleep (1);
        HeadlessHost::pumpMessages (1);
    }

    TempFolder scratch;
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
};

void BM_AiLayerBackdrop (benchmark::State& state)
{
    HeadlessHost host;
    SkyvendaleEditor editor (host.processor());
    editor.setSize (1600, 1000);
    for (auto _ : state)
    {
        auto backdrop = sv::ui::backdropOf (editor);
        benchmark::DoNotOptimize (backdrop.third.getPixelAt (1, 1));
    }
}
BENCHMARK (BM_AiLayerBackdrop)->Unit (benchmark::kMillisecond);

void BM_MixTakesClick (benchmark::State& state)
{
    TakesRig rig;
    for (auto _ : state)
    {
        rig.editor.studioHeader.mixTakes();
        state.PauseTiming();
        rig.waitForWorkers();
        rig.editor.studioHeader.mixTakesReading = false;
        state.ResumeTiming();
    }
}
BENCHMARK (BM_MixTakesClick)->Unit (benchmark::kMicrosecond)->Iterations (200);

void BM_MixTakesMenuBuilt (benchmark::State& state)
{
    TakesRig rig;
    rig.editor.studioHeader.mixTakes();
    rig.waitForWorkers();
    const auto model = rig.editor.studioHeader.mixTakesModel;
    for (auto _ : state)
    {
        rig.editor.studioHeader.showMixTakes (model); // what the posted call does, the menu built as it opens
        auto menu = sv::ui::takes::toMenu (rig.editor.studioHeader.mixTakesModel);
        benchmark::DoNotOptimize (menu.getNumItems());
    }
    state.counters["items"] = (double) model.picks.size() - 1;
}
BENCHMARK (BM_MixTakesMenuBuilt)->Unit (benchmark::kMicrosecond);

void BM_MasterTargetChanged (benchmark::State& state)
{
    TakesRig rig;
    for (auto _ : state)
    {
        rig.editor.studioHeader.masterBox.setSelectedId (2, juce::dontSendNotification);
        rig.editor.studioHeader.masterTargetChanged();
        state.PauseTiming();
        rig.waitForWorkers();
        rig.editor.studioHeader.masterBox.setSelectedId (1, juce::dontSendNotification);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_MasterTargetChanged)->Unit (benchmark::kMicrosecond)->Iterations (50);
} // namespace
