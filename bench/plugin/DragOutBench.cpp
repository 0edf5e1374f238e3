// The drag-out row: its six file lists together as one paint asks them, on the 16-track song (target:
// microseconds, one status copy and no file access), and what a drag waits for: the song MIDI file
// made afresh after an edit and reused, and the locator file made by the row's worker. Page 0's full
// paint with the row is EditorPaintBench's fullRepaint/page:0/song:1 (under 8 ms).

#include "SixteenTracks.h"
#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

namespace
{
struct OpenSong
{
    OpenSong()
    {
        folder.createDirectory();
        svbench::openSixteenTracks (host.processor(), folder);
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
        editor->setSize (1600, 1000);
        editor->polled = host.processor().song.getStatus();
    }
    ~OpenSong()
    {
        editor.reset();
        sv::plugin::HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
};

void sixFileLists (benchmark::State& state)
{
    OpenSong open;
    auto& pills = open.editor->handOff.pills;
    for (auto _ : state)
        for (auto& pill : pills)
            benchmark::DoNotOptimize (pill.files());
}
BENCHMARK (sixFileLists)->Unit (benchmark::kMicrosecond);

/** range 0: the file made again after an edit; 1: reused while the song is unchanged. */
void songMidiAtDrag (benchmark::State& state)
{
    OpenSong open;
    auto& job = open.host.processor().song;
    int name = 0;
    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            state.PauseTiming();
            job.renameTrack (0, "keys " + juce::String (++name));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize (open.editor->handOff.writeAllMidi());
    }
}
BENCHMARK (songMidiAtDrag)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void locatorsAtDrag (benchmark::State& state)
{
    OpenSong open;
    auto& job = open.host.processor().song;
    int name = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        job.renameTrack (0, "keys " + juce::String (++name));
        open.editor->polled = job.getStatus();
        state.ResumeTiming();
        benchmark::DoNotOptimize (open.editor->handOff.locatorFilesForDrag());
    }
}
BENCHMARK (locatorsAtDrag)->Unit (benchmark::kMillisecond);
} // namespace
