// The effects rack on an editor over a 16-track song: its paint with eight devices in a scrolled
// area into an opaque image as a window's (target under 1 ms; beside it the strip and an empty rack's
// hint alone), one step of a knob drag, heard at once through the spin-locked chain (target under
// 20 us), and the release that commits the chain with the song's save.

#include "SixteenTracks.h"
#include "plugin/EffectChains.h"
#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct RackRig
{
    RackRig()
    {
        folder.createDirectory();
        auto& p = host.processor();
        svbench::openSixteenTracks (p, folder);
        editor = std::make_unique<SkyvendaleEditor> (p);
        editor->polled = p.song.getStatus();
        for (const char* id : { "eq", "comp", "sat", "deess", "width", "delay", "reverb", "limit" })
            sv::fx::add (p, 3, id);
        auto& rack = editor->dock.rack;
        rack.setSize (900, 190);
        rack.track = 3;
    }

    ~RackRig()
    {
        editor.reset();
        HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    /** The next knob position of a sweep up and round again. */
    float nextPosition()
    {
        position = position > 0.99f ? 0.0f : position + 0.01f;
        return position;
    }

    juce::MouseEvent mouseAt (juce::Point<float> at)
    {
        auto& rack = editor->dock.rack;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &rack, &rack,
                                 juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    }

    using HeadlessHost = sv::plugin::HeadlessHost;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    float position = 0.0f;
};

// Paints the rack into an opaque image, as a window's, once an iteration.
void paintEach (benchmark::State& state, sv::fx::Rack& rack)
{
    juce::Image image (juce::Image::RGB, rack.getWidth(), rack.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rack.paint (g);
    }
}

void BM_RackPaintEightDevicesScrolled (benchmark::State& state)
{
    RackRig rig;
    auto& rack = rig.editor->dock.rack;
    rack.scrollX = 700.0f;
    paintEach (state, rack);
    state.counters["devices"] = (double) rack.layout().size();
}
BENCHMARK (BM_RackPaintEightDevicesScrolled)->Unit (benchmark::kMicrosecond);

// For comparison: the strip and an empty rack's hint alone.
void BM_RackPaintWithoutDevices (benchmark::State& state)
{
    RackRig rig;
    auto& rack = rig.editor->dock.rack;
    rack.track = 5;
    paintEach (state, rack);
}
BENCHMARK (BM_RackPaintWithoutDevices)->Unit (benchmark::kMicrosecond);

// A drag's step after its first: the working chain changed and sent to the audio side.
void BM_RackKnobDragStep (benchmark::State& state)
{
    RackRig rig;
    auto& rack = rig.editor->dock.rack;
    for (auto _ : state)
        rack.setValue ("reverb", 0, rig.nextPosition());
    rack.chainDirty = false;
}
BENCHMARK (BM_RackKnobDragStep)->Unit (benchmark::kMicrosecond);

// A press's end: the chain committed to the song, which saves its file.
void BM_RackReleaseCommitsWithTheSave (benchmark::State& state)
{
    RackRig rig;
    auto& rack = rig.editor->dock.rack;
    for (auto _ : state)
    {
        rack.setValue ("reverb", 0, rig.nextPosition());
        rack.mouseUp (rig.mouseAt ({ 500.0f, 60.0f }));
    }
}
BENCHMARK (BM_RackReleaseCommitsWithTheSave)->Unit (benchmark::kMillisecond);
} // namespace
