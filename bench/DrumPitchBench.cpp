// Pitching a drum part: one pitch-up edit of a 3-minute drum track through the song job with the
// part renderer, on a sample kit from SV_TEST_LIBRARY (arg 1) and on the synthesised kit (arg 0),
// with the process's peak memory; and the stretch it replaced, the whole track through the
// stretcher, for comparison.

#include "BenchFolder.h"

#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/render/PartRenderer.h"
#include "song/render/TimeStretch.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <thread>

namespace
{
using namespace sv::song;

double peakMegabytes()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** 68 bars at 90 bpm (about three minutes) of kick, snare, sixteenth hats and an open hat. */
Song drumSong (bool samples)
{
    Song song;
    song.title = "Drums";
    song.bpm = 90;
    song.sections.push_back ({ "all", 0, 68, 0.5f });
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    for (int beat = 0; beat < 68 * 4; ++beat)
    {
        drums.notes.push_back ({ (double) beat, 0.25, beat % 2 == 0 ? 36 : 38, 0.9f });
        for (int k = 0; k < 4; ++k)
            drums.notes.push_back ({ beat + k * 0.25, 0.1, k == 2 && beat % 4 == 3 ? 46 : 42, 0.6f + 0.1f * (float) k });
    }
    song.parts.push_back (drums);
    if (samples)
    {
        const juce::File kit = juce::File (juce::SystemStats::getEnvironmentVariable ("SV_TEST_LIBRARY", {})).getChildFile ("lmms/drums");
        song.drumSamples = { { 36, kit.getChildFile ("kick_hardcore01.wav").getFullPathName() },
                             { 38, kit.getChildFile ("nasty_snare01.wav").getFullPathName() },
                             { 42, kit.getChildFile ("hihat_closed03.wav").getFullPathName() },
                             { 46, kit.getChildFile ("hihat_opened01.wav").getFullPathName() } };
    }
    return song;
}

void BM_DrumPitchEditThreeMinutes (benchmark::State& state)
{
    const bool samples = state.range (0) == 1;
    if (samples && !juce::File (juce::SystemStats::getEnvironmentVariable ("SV_TEST_LIBRARY", {})).isDirectory())
    {
        state.SkipWithError ("set SV_TEST_LIBRARY to the test sample library");
        return;
    }
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("song");
    folder.createDirectory();
    SongJobWork work ({ temp.folder.getChildFile ("app"), {}, {} });
    SongJob job (work.hooks());
    const auto song = drumSong (samples);
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    const auto stem = folder.getChildFile ("stems").getChildFile (job::stemFileName (0, "drums", "added", 1));
    writeStem (stem, audio, 48000);
    job.openSong (song, { work.info (job, song.parts[0], stem, song) }, folder);

    int direction = 1;
    for (auto _ : state)
    {
        const int version = job.getStatus().songVersion;
        job.editTrack (0, direction > 0 ? SongJob::EditOp::pitchUp : SongJob::EditOp::pitchDown);
        while (job.getStatus().songVersion == version || job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        direction = -direction;
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK (BM_DrumPitchEditThreeMinutes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

/** The former way: the rendered three minutes through the stretcher in one piece. */
void BM_DrumPitchWholeTrackStretch (benchmark::State& state)
{
    const auto song = drumSong (false);
    juce::AudioBuffer<float> track;
    renderPart (song, song.parts[0], {}, track, {});
    for (auto _ : state)
        benchmark::DoNotOptimize (stretchAndPitch (track, track.getNumSamples(), 1.0, 48000.0, false, false));
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK (BM_DrumPitchWholeTrackStretch)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace
