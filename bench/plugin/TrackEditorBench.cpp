// The dock's track editor on an editor's page context: one refresh tick of a 16-track song with
// nothing changed (target under 0.5 ms: no part view copied, no text set), and opening a 5,000-note
// drum part (target under 2 ms).

#include "SixteenTracks.h"
#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/track/TrackEditor.h"

#include <benchmark/benchmark.h>

namespace
{
// Holds a headless host, an editor and a dock with one song open. Passing true opens a
// single-track song with a 5,000-note drum part, false the shared sixteen-track song. All of it is
// built before a benchmark's loop starts, so setup is never timed.
struct DockRig
{
    explicit DockRig (bool drumPart)
    {
        folder.createDirectory();
        auto& p = host.processor();
        if (drumPart)
        {
            sv::song::Song song;
            song.title = "bench";
            song.sections = { { "verse", 0, 200, 0.8f } };
            sv::song::Part part;
            part.name = "drums";
            part.kind = sv::song::PartKind::drums;
            // Times step by 0.16, so the last note sits at 4999 * 0.16 = 799.84, just under 200 x
            // 4. Pitches cycle through 36 to 43.
            for (int i = 0; i < 5000; ++i)
                part.notes.push_back ({ i * 0.16, 0.0, 36 + i % 8, 0.8f, false, -1 });
            song.parts.push_back (part);
            sv::song::TrackInfo info;
            info.name = part.name;
            p.song.openSong (song, { info }, folder);
        }
        else
        {
            svbench::openSixteenTracks (p, folder);
        }
        editor = std::make_unique<SkyvendaleEditor> (p);
        dock = std::make_unique<TrackEditor> (editor->pageContext, theme);
        dock->setSize (1100, 420);
        status = p.song.getStatus();
        dock->refresh ({ status, juce::Time::getMillisecondCounter() }); // the first tick opens track 0
    }

    ~DockRig()
    {
        // The dock works on the editor's page context and the editor on the host's processor, so
        // they go in that order. Messages still queued get 20 ms to run before the host is
        // destroyed, and the song's folder goes last.
        dock.reset();
        editor.reset();
        sv::plugin::HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    const sv::ui::Theme* theme = sv::ui::theme (0);
    std::unique_ptr<TrackEditor> dock;
    sv::song::job::Status status;
};

void BM_TrackEditorRefreshOf16TracksUnchanged (benchmark::State& state)
{
    DockRig rig (false);
    // The rig's stored status is handed over every time, so only the clock differs between ticks.
    for (auto _ : state)
        rig.dock->refresh ({ rig.status, juce::Time::getMillisecondCounter() });
}
BENCHMARK (BM_TrackEditorRefreshOf16TracksUnchanged)->Unit (benchmark::kMicrosecond);

void BM_TrackEditorSelectOf5000NoteDrumPart (benchmark::State& state)
{
    DockRig rig (true);
    for (auto _ : state)
        rig.dock->select (0);
}
BENCHMARK (BM_TrackEditorSelectOf5000NoteDrumPart)->Unit (benchmark::kMicrosecond);
} // namespace
