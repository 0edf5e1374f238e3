// The sound page's loaders run on the message thread, so their time is the page's pause: a sampler
// instrument of four 20-second stereo layers, and a 2-minute vocal cut into chops (through the
// processor as recorded, and tuned to a key first as with a song open). Peak memory is the growth
// of the process's peak resident size: run one benchmark alone (--benchmark_filter) to read it.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "song/library/VocalChopLoad.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double rate = 48000.0;

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** A decaying piano-like note with a few partials, at level. */
juce::AudioBuffer<float> note (double seconds, double hz, float level)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int k = 1; k <= 4; ++k)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * hz * k * t) / k;
        const auto s = (float) (level * v * std::exp (-t * 0.15));
        b.setSample (0, i, s);
        b.setSample (1, i, s * 0.9f);
    }
    return b;
}

/** Two minutes of sung syllables: a voice-like tone gliding between notes, with gaps. */
juce::AudioBuffer<float> vocal (double seconds)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    juce::Random random (5);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double syllable = std::fmod (t, 0.45);
        if (syllable > 0.3)
            continue;
        const double hz =
            196.0 * std::pow (2.0, ((int) (t / 0.45) % 7) / 12.0 + 0.003 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * t));
        phase += hz / rate;
        const double v =
            std::sin (2.0 * juce::MathConstants<double>::pi * phase) + 0.4 * std::sin (4.0 * juce::MathConstants<double>::pi * phase);
        const auto s =
            (float) (0.4 * v * std::sin (juce::MathConstants<double>::pi * syllable / 0.3)) + (random.nextFloat() - 0.5f) * 0.01f;
        b.setSample (0, i, s);
        b.setSample (1, i, s);
    }
    return b;
}

void BM_LoadSamplerInstrumentFourLayers (benchmark::State& state)
{
    TempFolder scratch;
    const char* words[] = { "soft", "medium", "hard", "v4" };
    for (int i = 0; i < 4; ++i)
        writeWav (scratch.folder.getChildFile (juce::String ("Grand C4 ") + words[i] + ".wav"),
                  note (20.0, 261.63, 0.15f * (float) (i + 1)));
    sv::plugin::HeadlessHost host;
    host.prepare (rate, 512);
    auto& p = host.processor();
    const double before = peakRssMb();
    for (auto _ : state)
        benchmark::DoNotOptimize (p.sounds.loadSamplerInstrument (scratch.folder.getChildFile ("Grand C4 soft.wav")));
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_LoadSamplerInstrumentFourLayers)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_LoadVocalChopsTwoMinutes (benchmark::State& state)
{
    TempFolder scratch;
    const auto file = scratch.folder.getChildFile ("Vocal.wav");
    writeWav (file, vocal (120.0));
    sv::plugin::HeadlessHost host;
    host.prepare (rate, 512);
    auto& p = host.processor();
    const double before = peakRssMb();
    int chops = 0;
    for (auto _ : state)
        chops = p.sounds.loadVocalChops (file);
    state.counters["chops"] = chops;
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_LoadVocalChopsTwoMinutes)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_PrepareVocalChopsTunedTwoMinutes (benchmark::State& state)
{
    TempFolder scratch;
    const auto file = scratch.folder.getChildFile ("Vocal.wav");
    writeWav (file, vocal (120.0));
    const double before = peakRssMb();
    size_t chops = 0;
    for (auto _ : state)
        chops = sv::song::prepareChops (file, sv::song::ChopKey{ 2, true }).layers.size();
    state.counters["chops"] = (double) chops;
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_PrepareVocalChopsTunedTwoMinutes)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
