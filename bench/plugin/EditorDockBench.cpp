// The studio's and the dock's actions on an editor over a 16-track song: each action's message-thread
// time (target under 1 ms besides the layout it asks for; the layout is counted in here), and the
// status line and ghost lanes the studio reads on every paint (target: microseconds).

#include "SixteenTracks.h"
#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Each benchmark builds one rig before its timed loop, so creating the folder, song and editor is
// not counted. The loop then calls the editor's own members directly, on the message thread's
// side. The rig lives for the whole run, so what one iteration leaves in the editor is what the
// next one starts from. Teardown runs in a fixed order: editor, waiting messages, host, folder.
struct DockRig
{
    DockRig()
    {
        folder.createDirectory();
        auto& p = host.processor();
        svbench::openSixteenTracks (p, folder);
        editor = std::make_unique<SkyvendaleEditor> (p);
        editor->polled = p.song.getStatus();
        editor->setPage (sv::ui::Page::studio);
        for (int i = 0; i < 16; ++i)
            editor->drawSing.autoAdd.pending.push_back ({ i * 2.0, 8.0, "layer " + juce::String (i) });
        for (int i = 0; i < 16; ++i)
        {
            // One token keys both maps, so each drawn take has its sung note: job100 holds pitch
            // 60, job115 holds pitch 75.
            const auto token = "job" + juce::String (100 + i);
            editor->drawSing.sungNotes[token] = { { 0.0, 1.0, 60 + i } };
            p.takes.drawTakes()[token] = "/takes/drawn chorus " + juce::String (i) + ".wav";
        }
        // Item ids start at 1 because a JUCE ComboBox keeps 0 for "nothing selected".
        for (int i = 0; i < 4; ++i)
            editor->drawSing.sectionBox.addItem (svbench::sixteenTrackSections[i], i + 1);
    }

    ~DockRig()
    {
        // The editor refers to the host's processor, so it goes first. Messages already posted are
        // then handled while the processor still exists.
        editor.reset();
        HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    using HeadlessHost = sv::plugin::HeadlessHost;
    // The Uuid gives each rig a folder of its own, so deleting it can't touch another run's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
};

void BM_StudioStatusText (benchmark::State& state)
{
    DockRig rig;
    rig.editor->polled.note = "Added strings";
    rig.editor->polled.noteTime = juce::Time::getMillisecondCounter();
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.editor->pageContext.studioStatusText());
}
BENCHMARK (BM_StudioStatusText)->Unit (benchmark::kMicrosecond);

void BM_PendingGhosts (benchmark::State& state)
{
    DockRig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.editor->pageContext.pendingLanes());
}
BENCHMARK (BM_PendingGhosts)->Unit (benchmark::kMicrosecond);

void BM_DockAction (benchmark::State& state)
{
    DockRig rig;
    auto& e = *rig.editor;
    const int action = (int) state.range (0);
    // Indexed by the benchmark's argument, so the order must match the case numbers below and the
    // end of the DenseRange.
    const char* names[] = { "openTrackEditor",    "dropEffectOnTrack", "addEffectFromBrowser (master)",
                            "studioTrackClicked", "showDockTab",       "toggleEffectsBrowser",
                            "openMasterEffects",  "drawSingSection",   "openVocalChain",
                            "addDrawnTake" };
    state.SetLabel (names[action]);
    int i = 0;
    for (auto _ : state)
    {
        // Tracks run 1, 2 up to 15, then 0 at the sixteenth iteration, and round again.
        const int track = ++i % 16;
        switch (action)
        {
            case 0:
                e.dock.openTrackEditor (track);
                break;
            case 1:
                e.pageContext.addEffect (track, "eq");
                break;
            case 2:
                e.dock.masterInDock = true;
                e.dock.dockTab = sv::ui::DockTab::effects;
                e.dock.addEffectFromBrowser ("reverb");
                break;
            case 3:
                e.dock.studioTrackClicked (track);
                break;
            case 4:
                // Alternates tabs 1 and 0, so each iteration asks for a different tab from the
                // last.
                e.dock.showDockTab (i % 2);
                break;
            case 5:
                // Every second call undoes the one before, so the reported time averages both
                // directions.
                e.dock.toggleEffectsBrowser();
                break;
            case 6:
                e.dock.openMasterEffects();
                break;
            case 7:
                // Cleared each time so notes from the previous iteration don't carry over into
                // this one.
                e.drawSing.notes.clear();
                e.pageContext.openDrawnTake (" Chorus");
                break;
            case 8:
                e.dock.openVocalChain (track);
                break;
            case 9:
                e.pageContext.openInDrawSing (juce::File ("/takes/gone.wav"), 1, "la", 0.0, "Veskar");
                break;
            default:
                break;
        }
    }
}
BENCHMARK (BM_DockAction)->DenseRange (0, 9)->Unit (benchmark::kMicrosecond);

void BM_RefreshSourceRowsLaunch (benchmark::State& state)
{
    // The message thread's part: launching the worker; the rows arrive later.
    DockRig rig;
    for (auto _ : state)
    {
        rig.editor->dock.refreshSourceRows();
        state.PauseTiming();
        // Waits off the clock until no job is running, so the next launch doesn't overlap this
        // worker.
        while (rig.host.processor().jobs.load() > 0)
            juce::Thread::sleep (1);
        state.ResumeTiming();
    }
    // Sleeping doesn't dispatch messages, so anything the workers posted is handled here, while
    // the rig is still alive.
    DockRig::HeadlessHost::pumpMessages (50);
}
// The count is fixed because paused time isn't measured: left to itself, the library would add
// iterations to fill its minimum time, each with a full wait for the worker.
BENCHMARK (BM_RefreshSourceRowsLaunch)->Unit (benchmark::kMicrosecond)->Iterations (200);
} // namespace
