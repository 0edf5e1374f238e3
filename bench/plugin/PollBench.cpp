// The editor's 33 ms poll: one tick on each page (the studio with each dock tab, the vocals page
// with each tab and voice features on) with a 16-track song open, a MIDI take running and the meters
// fed, as message-thread CPU and wall time (mean, and the worst tick as a counter; target: mean
// under 1 ms on every page); a tick on the write page when nothing changed since the last (an
// analysed reference, no take, nothing fed; target under 0.5 ms); the status copy alone; and the
// longest status copy while the job saves over and over.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "song/files/AppFolder.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
/** A processor with a 16-track song open in its job, its files in a scratch folder. */
struct Rig
{
    Rig()
    {
        ::setenv ("SV_APP_FOLDER", scratch.folder.getChildFile ("app").getFullPathName().toRawUTF8(), 1);
        ::setenv ("SV_VOICE", "1", 1);
        const auto settings = sv::song::appFolder().getChildFile ("settings.json");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("{\"tourDone\": true}");
        const auto folder = scratch.folder.getChildFile ("song");
        folder.createDirectory();
        sv::song::Song song;
        song.title = "poll";
        song.bpm = 96.0;
        song.sections = { { "intro", 0, 8, 0.4f }, { "verse", 8, 16, 0.6f }, { "chorus", 24, 16, 0.9f } };
        std::vector<sv::song::TrackInfo> infos;
        for (int i = 0; i < 16; ++i)
        {
            sv::song::Part part;
            part.name = i == 0 ? "vocal (hook)" : "track " + std::to_string (i);
            for (int n = 0; n < 64; ++n)
                part.notes.push_back ({ n * 0.5, 0.25, 48 + n % 24, 0.8f });
            song.parts.push_back (part);
            sv::song::TrackInfo info;
            info.name = juce::String (part.name);
            info.file = folder.getChildFile ("stem " + juce::String (i) + ".wav").getFullPathName();
            infos.push_back (info);
        }
        host.processor().song.openSong (song, infos, folder);
    }

    TempFolder scratch;
    sv::plugin::HeadlessHost host;
};

void pollTick (benchmark::State& state)
{
    Rig rig;
    auto& p = rig.host.processor();
    SkyvendaleEditor editor (p);
    editor.setBounds (0, 0, 1120, 760);
    const auto page = sv::ui::pageFromNumber ((int) state.range (0));
    const int tab = (int) state.range (1);
    editor.setPage (page);
    if (page == sv::ui::Page::studio)
        editor.dock.showDockTab (tab);
    if (page == sv::ui::Page::vocals)
        editor.pageContext.showVocalTab (static_cast<sv::ui::VocalTab> (tab));
    p.takes.setRecordingMode (true);
    juce::AudioBuffer<float> level (1, 1); // the microphone's level, as the audio side raises it
    level.setSample (0, 0, 0.5f);
    double worst = 0.0;
    for (auto _ : state)
    {
        p.takes.captureInput (level, 1, 1);
        const auto start = std::chrono::steady_clock::now();
        editor.pollOnce();
        worst = std::max (worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    p.takes.setRecordingMode (false);
    state.counters["worstUs"] = worst;
}
BENCHMARK (pollTick)
    ->ArgsProduct ({ { 0 }, { 0 } })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 3, 0 })
    ->Args ({ 4, 0 })
    ->Args ({ 4, 1 })
    ->Args ({ 4, 2 })
    ->Args ({ 5, 0 })
    ->Iterations (1000)
    ->Unit (benchmark::kMicrosecond);

void pollTickUnchanged (benchmark::State& state)
{
    Rig rig;
    auto& p = rig.host.processor();
    p.song.withLock (
        [] (sv::song::EditArgs&, sv::song::job::Status& s)
        {
            s.hasReference = true;
            s.referenceName = "Night Drive";
            s.reference.valid = true;
            s.reference.bpm = 92.0;
            s.reference.minor = true;
            s.reference.hasLevels = true;
            s.reference.levels = { -3.0f, -12.0f, -6.0f, -9.0f };
        });
    SkyvendaleEditor editor (p);
    editor.setBounds (0, 0, 1600, 1000);
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    for (int i = 0; i < 5; ++i)
        editor.pollOnce(); // the first ticks load the shape and make the suggestion
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        editor.pollOnce();
        worst = std::max (worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worstUs"] = worst;
}
BENCHMARK (pollTickUnchanged)->Arg (0)->Iterations (1000)->Unit (benchmark::kMicrosecond);

void statusCopy (benchmark::State& state)
{
    Rig rig;
    auto& job = rig.host.processor().song;
    for (auto _ : state)
        benchmark::DoNotOptimize (job.getStatus().trackInfos.size());
}
BENCHMARK (statusCopy)->Unit (benchmark::kMicrosecond);

void statusWaitWhileSaving (benchmark::State& state)
{
    Rig rig;
    auto& job = rig.host.processor().song;
    std::atomic<bool> running{ true };
    std::thread saver (
        [&]
        {
            for (int i = 0; running.load(); ++i)
                job.setColour (i % 16, 0xff000000u + (std::uint32_t) i);
        });
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (job.getStatus().songVersion);
        worst = std::max (worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    running = false;
    saver.join();
    state.counters["worstUs"] = worst;
}
BENCHMARK (statusWaitWhileSaving)->Iterations (2000)->Unit (benchmark::kMicrosecond);
} // namespace
