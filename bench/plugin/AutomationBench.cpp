// The host-automation mirror: the audio pass the callback runs first in every block (its 152 audio
// slots idle, and every one moved), and one 33 ms sync step over the 560 slots with a 16-track song
// open (idle, and with a knob of all 17 chains moved by the host). The step's chain commit, a save to
// disk, never falls due here.

#include "plugin/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
struct Mirror
{
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    sv::automation::Sync& sync = p.automation;
    std::vector<juce::RangedAudioParameter*> chainKnobs; // one knob of every chain, the master's too
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-automation-bench");

    Mirror()
    {
        sync.stop();
        host.prepare (48000.0, 256);
        sv::song::Song song;
        std::vector<sv::song::TrackInfo> infos (16);
        for (int t = 0; t < 16; ++t)
        {
            sv::song::Part part;
            part.name = "part " + std::to_string (t + 1);
            part.vocal.on = true;
            song.parts.push_back (part);
            infos[(size_t) t].name = juce::String (part.name);
        }
        folder.createDirectory();
        p.song.openSong (song, infos, folder);
        for (int t = 0; t <= 16; ++t)
            chainKnobs.push_back (p.parameters.getParameter (sv::automation::trackPrefix (t) + "comp_0"));
        sync.timerCallback(); // primes every slot
    }
};

void BM_AutomationAudioPassIdle (benchmark::State& state)
{
    Mirror m;
    for (auto _ : state)
        m.sync.processAudio();
}

void BM_AutomationAudioPassAllMoved (benchmark::State& state)
{
    Mirror m;
    float v = 0.2f;
    for (auto _ : state)
    {
        state.PauseTiming();
        v = v > 0.5f ? 0.2f : v + 0.01f;
        for (int position : m.sync.audioSlots)
            m.sync.slots[(size_t) position].param->setValue (v);
        state.ResumeTiming();
        m.sync.processAudio();
    }
}

void BM_AutomationStepIdle (benchmark::State& state)
{
    Mirror m;
    for (auto _ : state)
        m.sync.timerCallback();
}

void BM_AutomationStepAllChainsMoved (benchmark::State& state)
{
    Mirror m;
    float v = 0.2f;
    for (auto _ : state)
    {
        state.PauseTiming();
        v = v > 0.5f ? 0.2f : v + 0.01f;
        for (auto* knob : m.chainKnobs)
            knob->setValue (v);
        state.ResumeTiming();
        m.sync.timerCallback();
    }
}
} // namespace

BENCHMARK (BM_AutomationAudioPassIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AutomationAudioPassAllMoved)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AutomationStepIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AutomationStepAllChainsMoved)->Unit (benchmark::kMicrosecond);
