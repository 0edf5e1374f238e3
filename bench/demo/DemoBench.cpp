// The scripted demo's message-thread costs, on a display (run it through
// tests/ui/check/with-display.sh): one tick while the pointer glides, without capture (target: under
// 0.5 ms), and the render of a 1120 x 760 root (target: under 8 ms), with PNG encoding timed apart.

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
