// The editor's opening cost: the window built on a processor and its first paint at the design size
// (target under 200 ms; run it under a display too, through tests/ui/check/with-display.sh); a
// second editor alone on a processor that already had one; and the memory an open editor adds.

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleWindow.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{
// Resident memory in kB, from /proc (0 where it can't be read).
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

void openWindow (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (host.processor().createEditor());
        auto image = window->createComponentSnapshot (window->getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (openWindow)->Unit (benchmark::kMillisecond);

void secondEditor (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    std::unique_ptr<juce::AudioProcessorEditor> first (host.processor().createEditor());
    first.reset();
    for (auto _ : state)
    {
        SkyvendaleEditor editor (host.processor());
        benchmark::DoNotOptimize (editor.getNumChildComponents());
    }
}
BENCHMARK (secondEditor)->Unit (benchmark::kMillisecond);

void editorMemory (benchmark::State& state)
{
    // The first editor of the process, fonts and look included: what opening the plug-in window adds.
    sv::plugin::HeadlessHost host;
    long added = 0;
    for (auto _ : state)
    {
        const auto before = residentKb();
        std::unique_ptr<juce::AudioProcessorEditor> window (host.processor().createEditor());
        auto image = window->createComponentSnapshot (window->getLocalBounds());
        added = residentKb() - before;
        benchmark::DoNotOptimize (image.getWidth());
    }
    state.counters["addedKb"] = (double) added;
}
BENCHMARK (editorMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
