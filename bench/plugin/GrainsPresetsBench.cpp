// The grains page's presets and its recording: a pick of a factory preset on the page in the editor
// (target under 1 ms), the preset menu's entries over 200 user files (the folder is listed, no file
// is read), and the worker's recording of a 3-minute song (its time and its one buffer: 3 minutes
// plus 2 s of stereo floats, about 70 MB).

#include "audio/grains/GrainPresets.h"
#include "audio/grains/GrainRender.h"
#include "plugin/HeadlessHost.h"
#include "song/files/GrainPresetFiles.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/grains/GrainsSongRules.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
void grainsPickPreset (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    auto editor = std::make_unique<SkyvendaleEditor> (host.processor());
    editor->setSize (1120, 760);
    editor->setPage (sv::ui::Page::grains);
    auto& page = editor->grainsPage;
    int n = 0;
    for (auto _ : state)
        page.pickPreset (n++ % sv::grains::numFactoryPresets);
}
BENCHMARK (grainsPickPreset)->Unit (benchmark::kMicrosecond);

void grainsPresetMenu (benchmark::State& state)
{
    juce::TemporaryFile holder;
    const auto folder = holder.getFile();
    folder.createDirectory();
    for (int i = 0; i < 200; ++i)
        folder.getChildFile ("preset " + juce::String (i) + ".json").replaceWithText ("{}");
    std::vector<juce::String> factory;
    for (const auto& preset : sv::grains::presets())
        factory.push_back (preset.name);
    for (auto _ : state)
    {
        juce::StringArray names;
        for (const auto& file : sv::song::userPresetFiles (folder))
            names.add (file.getFileNameWithoutExtension());
        auto entries = sv::ui::grains::presetMenu (factory, names, 0);
        benchmark::DoNotOptimize (entries);
    }
    folder.deleteRecursively();
}
BENCHMARK (grainsPresetMenu)->Unit (benchmark::kMicrosecond);

void grainsRecordSong (benchmark::State& state)
{
    auto source = std::make_shared<sv::grains::Source>();
    source->buffer.setSize (2, 96000);
    for (int i = 0; i < 96000; ++i)
        for (int c = 0; c < 2; ++c)
            source->buffer.setSample (c, i, 0.4f * std::sin (0.03f * (float) i));
    source->rate = 48000.0;
    sv::grains::Settings settings;
    settings.mode = sv::grains::modeHold;
    for (auto _ : state)
    {
        // 90 bars at 120 bpm: 3 minutes.
        auto audio = sv::grains::renderRecording (source, settings, 120.0, 0, 90);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    state.counters["bufferMB"] = (double) sv::grains::recordingLength (120.0, 0, 90) * 2.0 * sizeof (float) / 1.0e6;
}
BENCHMARK (grainsRecordSong)->Iterations (2)->Unit (benchmark::kMillisecond);
} // namespace
