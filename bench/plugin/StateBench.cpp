// The plug-in state, which hosts ask for often (target: a save with 16 tracks well under 5 ms), its
// restore with that song already open, and a track's live sound from a 4-second sample: the whole
// load as the pads wait for it and the note map alone. The sample's name sets its root above every
// note, so all 85 notes are 3-second buffers: the most a track sound holds (about 98 MB). Peak
// memory is the growth of the process's peak resident size: run one benchmark alone to read it.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "plugin/ProcessorPeers.h"
#include "plugin/TrackSound.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int numTracks = 16;

juce::File benchFolder()
{
    static const TempFolder kept;
    return kept.folder;
}

// Four seconds of seeded noise at 44.1 kHz, named as a C7 so every note lies below its root.
juce::File noiseSample()
{
    const auto file = benchFolder().getChildFile ("Noise_C7.wav");
    if (file.existsAsFile())
        return file;
    juce::Random random (5);
    juce::AudioBuffer<float> noise (2, 4 * 44100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    return file;
}

// A 16-track song opened in the processor's job, every mix row moved, and a sound on every page.
void openSixteenTracks (SkyvendaleProcessor& p)
{
    sv::song::Song song;
    song.title = "state bench";
    song.bpm = 120.0;
    std::vector<sv::song::TrackInfo> infos;
    for (int t = 0; t < numTracks; ++t)
    {
        sv::song::Part part;
        part.name = "Layer " + std::to_string (t);
        part.samplePath = noiseSample().getFullPathName();
        song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = part.name;
        infos.push_back (info);
        p.player.mixes[(size_t) t].gain = -0.5f * (float) t;
        p.player.mixes[(size_t) t].space = 0.3f;
    }
    p.song.openSong (song, infos, benchFolder().getChildFile ("song"));
    svtest::soundsOf (p).samplePath = noiseSample().getFullPathName();
    p.sounds.loadGrainSound (noiseSample());
}

void BM_GetStateSixteenTracks (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    openSixteenTracks (p);
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
    host.destroy();
}
BENCHMARK (BM_GetStateSixteenTracks)->Unit (benchmark::kMillisecond);

void BM_SetStateSixteenTracksSongOpen (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    openSixteenTracks (p);
    svtest::soundsOf (p).samplePath.clear(); // the sample loader's own cost is measured with the loaders
    juce::MemoryBlock block;
    p.getStateInformation (block);
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
    host.destroy();
}
BENCHMARK (BM_SetStateSixteenTracksSongOpen)->Unit (benchmark::kMillisecond);

void BM_LoadTrackSoundFourSeconds (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    openSixteenTracks (p);
    const double before = peakRssMb();
    for (auto _ : state)
    {
        p.sounds.loadTrackSound (0);
        while (p.jobs.load() > 0)
            juce::Thread::sleep (1);
    }
    const auto lengths = p.pads.drums().sampleLengths();
    double samples = 0.0;
    for (const auto& [note, length] : lengths)
        samples += 2.0 * length;
    state.counters["notes"] = (double) lengths.size();
    state.counters["mapMB"] = samples * sizeof (float) / (1024.0 * 1024.0);
    state.counters["peakGrowthMB"] = peakRssMb() - before;
    host.destroy();
}
BENCHMARK (BM_LoadTrackSoundFourSeconds)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_TrackSoundNoteMap (benchmark::State& state)
{
    const auto path = noiseSample().getFullPathName();
    for (auto _ : state)
    {
        auto notes = sv::plugin::tracksound::forSample (path, false);
        benchmark::DoNotOptimize (notes.size());
    }
}
BENCHMARK (BM_TrackSoundNoteMap)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
