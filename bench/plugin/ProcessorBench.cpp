// The processor's start-up cost: constructing it and preparing it at 48 kHz with 512-sample blocks
// (target: under 300 ms), and the resident memory one idle instance takes and a second adds.

#include "audio/engine/SoundBank.h"
#include "plugin/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
// Resident memory of this process in bytes (VmRSS), 0 when unknown.
double residentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) * 1024.0;
    return 0.0;
}

void BM_ProcessorConstructAndPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        sv::plugin::HeadlessHost host;
        host.prepare (48000.0, 512);
        benchmark::DoNotOptimize (&host.processor());
        state.PauseTiming();
        host.destroy();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ProcessorConstructAndPrepare)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_ProcessorResidentMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double before = residentBytes();
        sv::plugin::HeadlessHost first;
        first.prepare (48000.0, 512);
        sv::plugin::HeadlessHost::pumpMessages (100);
        const double one = residentBytes();
        sv::plugin::HeadlessHost second;
        second.prepare (48000.0, 512);
        sv::plugin::HeadlessHost::pumpMessages (100);
        const double two = residentBytes();
        state.counters["firstMB"] = (one - before) / 1048576.0;
        state.counters["secondMB"] = (two - one) / 1048576.0;
        state.counters["processMB"] = two / 1048576.0;
    }
}
BENCHMARK (BM_ProcessorResidentMemory)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_ProcessorBlock (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    host.prepare (48000.0, 512);
    sv::sources::waitForLibrary(); // time the engine playing, not waiting for its sounds
    host.processor().parameters.getParameter ("play")->setValueNotifyingHost (1.0f);
    host.processor().pads.setSoundPageShown (true); // the engine plays only for the SOUND page
    for (auto _ : state)
        benchmark::DoNotOptimize (host.process (512));
}
BENCHMARK (BM_ProcessorBlock)->Unit (benchmark::kMicrosecond);
} // namespace
