// The editor's keys and drops on the message thread: one key-state change of the key piano, a drop
// of a 2 GB WAV and of a FIFO named "x.wav", and each drop-menu result (target: every drop and
// result under 1 ms, a key event microseconds). The files are read on workers, outside the timing.

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace
{
struct Scratch
{
    Scratch()
    {
        folder.createDirectory();
        // A WAV header over 2 GB of (sparse) silence: its size costs no disk.
        const auto data = (juce::uint32) ((2u << 30) - 44u);
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt ((int) (data + 36));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (2);
        header.writeInt (48000);
        header.writeInt (48000 * 4);
        header.writeShort (4);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt ((int) data);
        big.replaceWithData (header.getData(), header.getDataSize());
        std::filesystem::resize_file (big.getFullPathName().toStdString(), (std::uintmax_t) data + 44u);
        mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
    }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    juce::File big = folder.getChildFile ("big.wav");
    juce::File fifo = folder.getChildFile ("x.wav");
};

struct Rig
{
    Rig()
    {
        editor.showDropMenu = [] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>) {};
    }
    ~Rig()
    {
        // the workers end before the processor
        while (host.processor().jobs.load() > 0)
            sv::plugin::HeadlessHost::pumpMessages (10);
    }
    sv::plugin::HeadlessHost host;
    SkyvendaleEditor editor{ host.processor() };
    Scratch files;
};

void keyEvent (benchmark::State& state)
{
    Rig rig;
    rig.editor.setPage (sv::ui::Page::sound);
    bool down = false;
    rig.editor.piano.keyIsDown = [&down] (int code) { return down && code == 'a'; };
    SkyvendaleProcessor::KeyPress e;
    for (auto _ : state)
    {
        down = !down;
        benchmark::DoNotOptimize (rig.editor.keyStateChanged (down));
        while (rig.host.processor().pads.popKey (e))
        {
        }
    }
}
BENCHMARK (keyEvent)->Unit (benchmark::kMicrosecond);

void dropOnSoundPage (benchmark::State& state)
{
    Rig rig;
    rig.editor.setPage (sv::ui::Page::sound);
    const juce::StringArray paths (state.range (0) == 0 ? rig.files.big.getFullPathName() : rig.files.fifo.getFullPathName());
    for (auto _ : state)
        rig.editor.filesDropped (paths, 300, 300);
}
BENCHMARK (dropOnSoundPage)->Arg (0)->Arg (1)->ArgNames ({ "fifo" })->Unit (benchmark::kMicrosecond);

void dropFifoOnWritePage (benchmark::State& state)
{
    Rig rig;
    rig.editor.setPage (sv::ui::Page::write);
    const juce::StringArray paths (rig.files.fifo.getFullPathName());
    for (auto _ : state)
        rig.editor.filesDropped (paths, 300, 300);
}
BENCHMARK (dropFifoOnWritePage)->Unit (benchmark::kMicrosecond);

void menuResult (benchmark::State& state)
{
    Rig rig;
    rig.editor.setPage (sv::ui::Page::sound);
    const int item = (int) state.range (0);
    for (auto _ : state)
    {
        rig.editor.dropMenuChosen (item, rig.files.big);
        state.PauseTiming();
        // one read at a time: the next call's worker would supersede this one anyway
        while (rig.host.processor().jobs.load() > 0)
            sv::plugin::HeadlessHost::pumpMessages (1);
        state.ResumeTiming();
    }
}
BENCHMARK (menuResult)->DenseRange (1, 6)->ArgNames ({ "item" })->Unit (benchmark::kMicrosecond)->Iterations (20);
} // namespace
