// The granular synth's worst case block and loading a ten-minute sound.

#include "audio/grains/GrainSource.h"
#include "audio/grains/GrainSynth.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

sv::grains::SourcePtr noiseSource (double seconds)
{
    auto s = std::make_shared<sv::grains::Source>();
    s->buffer.setSize (2, (int) (seconds * rate));
    juce::Random r (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < s->buffer.getNumSamples(); ++i)
            s->buffer.setSample (c, i, r.nextFloat() - 0.5f);
    s->rate = rate;
    return s;
}

// 384 live grains from 16 held notes, both filters, drive and reverb: every block the pool is full.
void grainSynthWorstCase (benchmark::State& state)
{
    sv::grains::Settings settings;
    settings.mode = sv::grains::modeHold;
    settings.sync = false;
    settings.knob[sv::grains::knobGrains] = 1.0f;
    settings.knob[sv::grains::knobLength] = 1000.0f;
    settings.knob[sv::grains::knobPosition] = 0.4f;
    settings.knob[sv::grains::knobChaos] = 0.7f;
    settings.hpOn = settings.lpOn = true;
    settings.drive = 0.6f;
    settings.filterMix = 0.8f;

    sv::grains::Synth synth;
    synth.prepare (rate, blockSize);
    synth.setSource (noiseSource (state.range (0)));
    synth.setSettings (settings);
    for (int note = 48; note < 64; ++note)
        synth.noteOn (note, 0.8f);

    juce::AudioBuffer<float> out (2, blockSize);
    sv::grains::Transport transport;
    transport.playing = true;
    juce::int64 done = 0;
    auto block = [&]
    {
        out.clear();
        transport.ppq = (double) done * 2.0 / rate;
        synth.process (out.getWritePointer (0), out.getWritePointer (1), blockSize, transport);
        done += blockSize;
    };
    for (int i = 0; i < 200; ++i) // fill the pool
        block();
    if (synth.liveGrains.load() < sv::grains::Synth::poolSize - 32) // grains ending inside a block free their place until the next
        state.SkipWithError (("the grain pool did not fill: " + std::to_string (synth.liveGrains.load())).c_str());

    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    // Seconds of audio per second of one core; its inverse is the share of a core used.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    state.counters["grains"] = synth.liveGrains.load();
}
BENCHMARK (grainSynthWorstCase)->Unit (benchmark::kMicrosecond)->Arg (20); // seconds of source: its length made no difference from 3 to 600

// Loading the longest sound the instrument takes: ten minutes of 48 kHz stereo.
void grainLoadTenMinutes (benchmark::State& state)
{
    auto file = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> chunk (2, 48000);
        for (int second = 0; second < 601; ++second)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 48000; ++i)
                    chunk.setSample (c, i, 0.3f * std::sin ((float) (i + c) * 0.01f));
            writer->writeFromAudioSampleBuffer (chunk, 0, 48000);
        }
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        auto source = sv::grains::load (file);
        if (source == nullptr)
            state.SkipWithError ("load failed");
        else
            bytes = sizeof (float) * (size_t) source->buffer.getNumChannels() * (size_t) source->buffer.getNumSamples();
        benchmark::DoNotOptimize (source);
    }
    state.counters["MB"] = (double) bytes / 1.0e6;
    file.deleteFile();
}
BENCHMARK (grainLoadTenMinutes)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
