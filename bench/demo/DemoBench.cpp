// The scripted demo's message-thread costs, on a display (run it through
// tests/ui/check/with-display.sh): one tick while the pointer glides, without capture (target: under
// 0.5 ms), and the render of a 1120 x 760 root (target: under 8 ms), with PNG encoding timed apart;
// a capture tick (render and queue a frame; target under 8 ms at 640 px, also timed at the default
// 2240) with the pool's JPEG writes, and a tick's drain of the audio tap (target under 0.2 ms).

#include "audio/engine/DemoTap.h"
#include "ui/demo/Director.h"
#include "ui/demo/xvfb/DemoTestTree.h"

#include <benchmark/benchmark.h>

namespace
{
struct OnScreen
{
    OnScreen()
    {
        tree.addToDesktop (0);
        tree.setVisible (true);
    }
    ~OnScreen() { tree.removeFromDesktop(); }
    svtest::DemoTestTree tree;
};

void BM_DemoTickWhileGliding (benchmark::State& state)
{
    OnScreen screen;
    // A glide far longer than the run, so every tick moves the pointer and finds its target.
    sv::demo::Director director (screen.tree, { "move 1000 700 100000000" }, {}, 2240);
    director.timerCallback();
    for (auto _ : state)
        director.timerCallback();
    benchmark::DoNotOptimize (director.getPointer());
}
BENCHMARK (BM_DemoTickWhileGliding)->Unit (benchmark::kMicrosecond);

void BM_DemoRender1120 (benchmark::State& state)
{
    OnScreen screen;
    sv::demo::Director director (screen.tree, {}, {}, 2240);
    for (auto _ : state)
    {
        auto image = director.render (1120);
        benchmark::DoNotOptimize (image.getWidth());
    }
}
BENCHMARK (BM_DemoRender1120)->Unit (benchmark::kMillisecond);

void BM_DemoSnapshotPngEncode1120 (benchmark::State& state)
{
    OnScreen screen;
    sv::demo::Director director (screen.tree, {}, {}, 2240);
    const auto image = director.render (1120);
    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (BM_DemoSnapshotPngEncode1120)->Unit (benchmark::kMillisecond);
struct CaptureFolder
{
    juce::File dir = juce::File::createTempFile ("sv-demo-bench");
    CaptureFolder() { dir.createDirectory(); }
    ~CaptureFolder() { dir.deleteRecursively(); }
};

void BM_DemoCaptureFrame (benchmark::State& state)
{
    OnScreen screen;
    CaptureFolder folder;
    sv::demo::Director director (screen.tree, {}, folder.dir, (int) state.range (0));
    for (auto _ : state)
        director.capture(); // the message thread's share: render and queue
    state.counters["frames"] = (double) director.getFrames().size();
}
// A fixed count: frames queue faster than the pool writes them, and each 2240 px frame holds 13 MB.
BENCHMARK (BM_DemoCaptureFrame)->Arg (640)->Arg (2240)->Iterations (30)->Unit (benchmark::kMillisecond);

void BM_DemoTapDrainOneTick (benchmark::State& state)
{
    // 16 ms of 48 kHz stereo, as one tick finds it, drained into a WAV writer in memory.
    auto& tap = sv::demo::tap();
    auto* out = new juce::MemoryOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out, 48000.0, 2, 24, {}, 0));
    std::vector<float> block (768, 0.1f);
    for (auto _ : state)
    {
        state.PauseTiming();
        tap.write (block.data(), block.data(), 768);
        state.ResumeTiming();
        tap.drainInto (*writer);
    }
}
BENCHMARK (BM_DemoTapDrainOneTick)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The framework installs its forgiving X error handlers only in an application; a bare Xvfb lacks
    // some window-manager atoms.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
