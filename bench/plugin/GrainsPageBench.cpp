// The grains page in the editor: setting every control from the settings with no sound loaded (target
// under 0.1 ms) and with a sound and a 16-track song open (under 0.3 ms; the page reads the poll's
// status copy), and one step of a dial's drag: the edit, the hand-over to the synth and the controls
// following (under 0.3 ms). The page's 33 ms tick with nothing changed, without and with a sound
// (under 0.5 ms), the library search behind "Library" over 20,000 samples (under 20 ms) and the
// worker's cut of a 5-minute stem's loudest bars (two reads and a write).

#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"
#include "song/library/WordSearch.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/grains/GrainsTrackCut.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
/** A second of a 220 Hz sine at 48 kHz in a WAV file of its own. */
juce::File sineFile()
{
    auto file = juce::File::createTempFile (".wav");
    juce::AudioBuffer<float> buffer (1, 48000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

struct GrainsOpen
{
    explicit GrainsOpen (bool withSound)
    {
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
        editor->setSize (1120, 760);
        editor->setPage (sv::ui::Page::grains);
        if (!withSound)
            return;
        sound = sineFile();
        host.processor().sounds.loadGrainSound (sound);
        editor->polled.songOpen = true;
        editor->polled.song.bpm = 120.0;
        editor->polled.trackInfos.resize (16);
    }
    ~GrainsOpen() { sound.deleteFile(); }

    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    juce::File sound;
};

void grainsSyncControls (benchmark::State& state)
{
    GrainsOpen open (state.range (0) != 0);
    auto& page = open.editor->grainsPage;
    for (auto _ : state)
        page.syncControls();
    state.counters["add enabled"] = page.addButton.isEnabled() ? 1.0 : 0.0;
}
BENCHMARK (grainsSyncControls)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void grainsDialStep (benchmark::State& state)
{
    GrainsOpen open (false);
    auto& dial = open.editor->grainsPage.knobs[sv::grains::knobLength].dial;
    dial.onDragStart();
    double value = 300.0;
    for (auto _ : state)
    {
        value = value == 300.0 ? 310.0 : 300.0;
        dial.setValue (value, juce::sendNotificationSync);
    }
}
BENCHMARK (grainsDialStep)->Unit (benchmark::kMicrosecond);

void grainsTick (benchmark::State& state)
{
    GrainsOpen open (state.range (0) != 0);
    auto& page = open.editor->grainsPage;
    page.shown (true);
    for (auto _ : state)
        page.timerCallback();
}
BENCHMARK (grainsTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

/** A library of 20,000 samples in 200 packs, named as sample packs name them. */
sv::song::Library bigLibrary()
{
    const char* const words[] = { "Pad", "Vocal", "Guitar", "Texture", "Kick", "Snare", "Keys", "Bass", "Pluck", "Lead" };
    sv::song::Library library;
    library.entries.reserve (20000);
    for (int i = 0; i < 20000; ++i)
    {
        sv::song::LibraryEntry e;
        const juce::String pack = "Pack " + juce::String (i % 200) + " " + words[(i / 200) % 10];
        e.path = "/Samples/" + pack + "/" + words[i % 10] + " " + words[(i / 7) % 10] + " " + juce::String (i) + " 120bpm.wav";
        e.pack = pack;
        library.entries.push_back (std::move (e));
    }
    return library;
}

void grainsLibrarySearch (benchmark::State& state)
{
    const auto library = bigLibrary();
    int found = 0;
    for (auto _ : state)
        found = sv::song::library::searchLibraryNames (library, "warm guitar texture", 40).size();
    state.counters["found"] = found;
}
BENCHMARK (grainsLibrarySearch)->Unit (benchmark::kMillisecond);

void grainsTrackCut (benchmark::State& state)
{
    // Five minutes of a stereo 24-bit stem at 48 kHz: quiet, then loud from the second minute.
    const auto folder = juce::File::createTempFile ("grains-cut");
    folder.createDirectory();
    const auto stem = folder.getChildFile ("stem.wav");
    {
        sv::song::WavFileWriter writer (stem, 48000.0, 2, 24);
        juce::AudioBuffer<float> block (2, 48000);
        for (int second = 0; second < 300; ++second)
        {
            const float level = second < 60 ? 0.01f : 0.5f;
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float v = level * std::sin (0.03f * (float) i);
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }
            writer.write (block.getArrayOfReadPointers(), block.getNumSamples());
        }
        writer.finish();
    }
    for (auto _ : state)
    {
        const auto cut = sv::ui::grains::cutTrack (stem, "Pad", 120.0, folder.getChildFile ("grains"), {});
        benchmark::DoNotOptimize (cut.outcome);
    }
    folder.deleteRecursively();
}
BENCHMARK (grainsTrackCut)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace
