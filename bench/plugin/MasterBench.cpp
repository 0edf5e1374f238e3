// Mastering a 3-minute 16-track song: the mix-down, one master-stage render and a whole fit (up to
// seven trials reusing one mix-down); what starting a master costs the message thread; and a repeated
// drag or master request of an unchanged song, which costs only the settings key.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"
#include "song/render/OfflineMaster.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int numTracks = 16;
// The length matches the section of the opened song: 90 bars of 4 beats at 120 bpm are 360 beats,
// or 180 s.
constexpr double songSeconds = 180.0;

const juce::File& benchFolder()
{
    // Built on the first call and kept until the program ends, so the stems written there serve
    // every benchmark of a run.
    static const TempFolder kept;
    return kept.folder;
}

// Mono 16-bit stems keep the 16 x 3 minutes on disk small; the player reads them as stereo.
juce::Array<juce::File> stems()
{
    // The lambda runs on the first call only; later calls copy the finished list. Each stem is 180
    // x 48000 = 8,640,000 frames of 2 bytes, about 17 MB, so the 16 take about 276 MB of disk.
    static const juce::Array<juce::File> files = []
    {
        juce::Array<juce::File> made;
        const auto folder = benchFolder().getChildFile ("Bench Song").getChildFile ("stems");
        folder.createDirectory();
        const int frames = (int) (songSeconds * 48000.0);
        std::vector<float> samples ((size_t) frames);
        for (int t = 0; t < numTracks; ++t)
        {
            // Every track gets its own pitch, from about 99 Hz for the first to 1.6 kHz for the
            // sixteenth, under a slow swell between 0.025 and 0.075.
            for (int i = 0; i < frames; ++i)
                samples[(size_t) i] = 0.05f * (float) std::sin (0.013 * (t + 1) * i) * (float) (1.0 + 0.5 * std::sin (i * 1.0e-4));
            const auto file = folder.getChildFile (juce::String (t + 1).paddedLeft ('0', 2) + " track.wav");
            sv::song::WavFileWriter writer (file, 48000.0, 1, 16);
            const float* channels[] = { samples.data() };
            writer.write (channels, frames);
            writer.finish();
            made.add (file);
        }
        return made;
    }();
    return files;
}

// A processor with the 16-track song open. The first one built also writes the stems, so it has to
// be made before a timing loop. The host is declared ahead of the reference taken from it, because
// members initialise in that order.
struct Opened
{
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();

    Opened()
    {
        sv::song::Song song;
        song.title = "Bench Song";
        song.bpm = 120.0;
        song.sections = { { "verse", 0, 90, 0.8f } };
        std::vector<sv::song::TrackInfo> infos;
        for (int t = 0; t < numTracks; ++t)
        {
            sv::song::Part part;
            part.name = "track";
            song.parts.push_back (part);
            sv::song::TrackInfo info;
            info.name = "track";
            info.file = stems()[t].getFullPathName();
            infos.push_back (info);
        }
        p.song.openSong (song, infos, benchFolder().getChildFile ("Bench Song"));
        // Runs the housekeeping tick by hand, which hands the opened song over before anything is
        // bounced from the player.
        p.timerCallback();
    }
};

juce::AudioBuffer<float>& mixDown()
{
    static juce::AudioBuffer<float> mix;
    // An empty buffer means not made yet. The mix outlives the processor it was bounced from, so
    // the stage and fit benchmarks share it and pay for it outside their loops.
    if (mix.getNumSamples() == 0)
    {
        Opened opened;
        mix = sv::StudioPlayer::bounce (stems(), opened.p.player.mixes, 120.0, &opened.p.player, 0, -1);
    }
    return mix;
}

void BM_MasterMixDown (benchmark::State& state)
{
    Opened opened;
    for (auto _ : state)
    {
        auto mix = sv::StudioPlayer::bounce (stems(), opened.p.player.mixes, 120.0, &opened.p.player, 0, -1);
        benchmark::DoNotOptimize (mix.getNumSamples());
    }
}
BENCHMARK (BM_MasterMixDown)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_MasterStageRender (benchmark::State& state)
{
    const auto& mix = mixDown();
    const auto& preset = sv::masterPresets()[0];
    for (auto _ : state)
    {
        auto out = sv::song::renderMasterStage (mix, preset, -18.0f, 3.0f);
        // The loudness measurement sits inside the loop, so its time counts with the render's.
        benchmark::DoNotOptimize (sv::integratedLoudness (out, 48000.0));
    }
}
BENCHMARK (BM_MasterStageRender)->Unit (benchmark::kMillisecond)->Iterations (2);

void BM_MasterFit (benchmark::State& state)
{
    const auto& mix = mixDown();
    size_t trials = 0;
    for (auto _ : state)
    {
        auto fit = sv::song::fitMaster (mix, sv::masterPresets()[(size_t) state.range (0)]);
        trials = fit.trials.size();
        benchmark::DoNotOptimize (fit.lufs);
    }
    state.counters["trials"] = (double) trials;
}
BENCHMARK (BM_MasterFit)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_StartMasterOnTheMessageThread (benchmark::State& state)
{
    Opened opened;
    for (auto _ : state)
    {
        opened.p.mastering.start (0);
        state.PauseTiming();
        // Waits untimed for the job to end, so only the call to start is measured and the
        // processor isn't destroyed under a running job.
        while (opened.p.jobs.load() > 0)
            juce::Thread::sleep (20);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_StartMasterOnTheMessageThread)->Unit (benchmark::kMicrosecond)->Iterations (1);

void BM_RepeatedRequestOfAnUnchangedSong (benchmark::State& state)
{
    Opened opened;
    auto& p = opened.p;
    // Set ahead of the first request, so that request and the repeats see the same settings.
    p.player.mixes[0].echo = 0.3f;
    const bool drag = state.range (0) == 0;
    // The first request does its work here, untimed. Arg 0 then repeats the drag; Arg 1 masters
    // once and then asks for the mastered file.
    if (drag)
        p.mastering.fileToDrag (0);
    else
        p.mastering.masterNow (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (drag ? p.mastering.fileToDrag (0) : p.mastering.masteredFile());
}
BENCHMARK (BM_RepeatedRequestOfAnUnchangedSong)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
