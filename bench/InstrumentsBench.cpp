// Offline instruments over a 3-minute part at 48 kHz, as multiples of real time ("realtime"
// counter: seconds of audio rendered per second of work).

#include "song/render/BassSynth.h"
#include "song/render/DrumPass.h"
#include "song/render/VoiceEffects.h"

#include <benchmark/benchmark.h>

namespace
{
// Renders generated drum and bass parts, and noise through the voice effects, each for the same
// 180 seconds. The parts are written in beats and turned into events at samplesPerBeat before the
// timed loop, so only the rendering is measured. Every benchmark ends in report(), which relies on
// each iteration having worked through exactly that many seconds of audio.
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double seconds = 180.0;
const int length = (int) (seconds * rate);
// 48000 * 60 / 120 = 24000 samples, so the 360 beats of a part fill length exactly: 8,640,000
// samples.
const double samplesPerBeat = rate * 60.0 / bpm;

/** Kick on the beats, snare on 2 and 4, hats on every eighth, a clap every other bar. */
sv::song::Part drumPart()
{
    sv::song::Part p;
    p.kind = sv::song::PartKind::drums;
    const int beats = (int) (seconds * bpm / 60.0);
    for (int b = 0; b < beats; ++b)
    {
        p.notes.push_back ({ (double) b, 0.25, 36, 0.9f });
        if (b % 2 == 1)
            p.notes.push_back ({ (double) b, 0.25, 38, 0.8f });
        p.notes.push_back ({ (double) b, 0.25, 42, 0.6f });
        // The offbeat hat is note 42, except after the last beat of every second bar (b = 7, 15,
        // ...), where it is 46.
        p.notes.push_back ({ b + 0.5, 0.25, b % 8 == 7 ? 46 : 42, 0.5f });
        // The fourth beat of the first bar in each pair: b = 3, 11, 19 and so on.
        if (b % 8 == 3)
            p.notes.push_back ({ (double) b, 0.25, 39, 0.7f });
    }
    return p;
}

sv::song::Part bassPart()
{
    sv::song::Part p;
    p.kind = sv::song::PartKind::bass;
    const int beats = (int) (seconds * bpm / 60.0);
    const int line[] = { 36, 36, 43, 41, 36, 39, 41, 43 };
    // Every fourth note lasts 1.2 beats and so overlaps the next by 0.2 beats, 4800 samples; the
    // others leave a gap. The last one starts at beat 359 and would end at 360.2, past the end of
    // the buffer.
    for (int b = 0; b < beats; ++b)
        p.notes.push_back ({ (double) b, b % 4 == 3 ? 1.2 : 0.75, line[b % 8], 0.9f });
    return p;
}

void report (benchmark::State& state)
{
    // kIsRate divides the total by the timed seconds: 10 iterations are 1800 s of audio, and if
    // they took 2 s the counter shows 900.
    state.counters["realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_DrumPassSynthKit (benchmark::State& state)
{
    const auto part = drumPart();
    const auto events = sv::song::eventsFor (part, samplesPerBeat);
    sv::song::DrumSource source;
    source.sampleRate = rate;
    juce::AudioBuffer<float> out (2, length);
    for (auto _ : state)
    {
        sv::song::renderDrumEvents (out.getWritePointer (0), out.getWritePointer (1), {}, source, events, length);
        // Nothing reads out afterwards, so this makes the compiler treat the rendered samples as
        // used.
        benchmark::ClobberMemory();
    }
    report (state);
}
BENCHMARK (BM_DrumPassSynthKit)->Unit (benchmark::kMillisecond);

static void BM_DrumPassSamples (benchmark::State& state)
{
    const auto part = drumPart();
    const auto events = sv::song::eventsFor (part, samplesPerBeat);
    sv::song::DrumSource source;
    source.sampleRate = rate;
    source.playsSamples = true;
    // These are the five notes drumPart() writes; a note added there needs a sample here to be
    // part of this measurement. The note number seeds the noise, so the hits differ from each
    // other but repeat from run to run.
    for (const int note : { 36, 38, 39, 42, 46 })
    {
        juce::AudioBuffer<float> hit (2, (int) (0.4 * rate));
        juce::Random random (note);
        // The level falls by a factor of e every 4000 samples, so at the hit's end, 19200 samples
        // in, it is under 1% of the start.
        for (int i = 0; i < hit.getNumSamples(); ++i)
            hit.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-i / 4000.0f)), hit.setSample (1, i, hit.getSample (0, i));
        source.samples[note] = hit;
    }
    juce::AudioBuffer<float> out (2, length);
    for (auto _ : state)
    {
        sv::song::renderDrumEvents (out.getWritePointer (0), out.getWritePointer (1), {}, source, events, length);
        benchmark::ClobberMemory();
    }
    report (state);
}
BENCHMARK (BM_DrumPassSamples)->Unit (benchmark::kMillisecond);

static void BM_BassSynth (benchmark::State& state)
{
    const auto part = bassPart();
    const auto events = sv::song::eventsFor (part, samplesPerBeat);
    juce::AudioBuffer<float> out (2, length);
    for (auto _ : state)
    {
        sv::song::renderBassEvents (events, state.range (0) == 1, rate, out.getWritePointer (0), out.getWritePointer (1), length);
        benchmark::ClobberMemory();
    }
    report (state);
}
BENCHMARK (BM_BassSynth)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void BM_VoiceFxAll (benchmark::State& state)
{
    sv::song::VoiceFx fx{ -3.0f, 0.2f, -0.3f, 0.5f, 0.4f, 0.5f, 0.5f, 0.5f };
    juce::AudioBuffer<float> source (2, length);
    juce::Random random (5);
    for (int i = 0; i < length; ++i)
        source.setSample (0, i, random.nextFloat() - 0.5f), source.setSample (1, i, source.getSample (0, i));
    for (auto _ : state)
    {
        state.PauseTiming();
        // The effects work in place, so each iteration starts from a new copy, made while the
        // clock is stopped, and not from audio already processed.
        auto buffer = source;
        state.ResumeTiming();
        sv::song::applyVoiceFx (buffer, fx, rate, bpm);
        benchmark::DoNotOptimize (buffer);
    }
    report (state);
}
BENCHMARK (BM_VoiceFxAll)->Unit (benchmark::kMillisecond);
