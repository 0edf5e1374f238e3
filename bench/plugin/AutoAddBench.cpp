// The collector of drawn melodies: one tick's work over a helper listing 20 drawn jobs (the snapshot
// copy and the plan: lanes, status, steps), and fitting a three-minute download with bends on one core.

#include "ui/pages/drawsing/AutoAddFit.h"
#include "ui/pages/drawsing/AutoAddRules.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// The snapshot, the key sets and the song are built before the timed loop, so a pass measures only
// the copy, the plan and the release of both.
void BM_AutoAddTickTwentyJobs (benchmark::State& state)
{
    sv::voice::Snapshot helper;
    std::set<juce::String> collected, requested;
    for (int i = 0; i < 20; ++i)
    {
        sv::voice::Job job;
        job.id = juce::String::toHexString (0x100000000000LL + i);
        // Jobs 0 to 4 are running, 5 to 9 are done with their results uncollected, and 10 to 19
        // are done and collected, so the listing mixes all three states.
        job.state = i < 5 ? "running" : "done";
        job.note = "singing 40%";
        for (int n = 1; n <= 2; ++n)
        {
            job.results.push_back ({ n });
            // A result is keyed by job id and number, and the same key must index the collected
            // and requested sets and the fetched files.
            const auto key = job.id + "/" + juce::String (n);
            if (i >= 10)
                collected.insert (key);
            requested.insert (key);
            helper.fetched[key] = juce::File ("/songs/x/voice/drawn " + job.id + ".wav");
        }
        helper.tags[job.id] = "drawn|" + juce::String (i * 8.0, 3) + "|chorus " + juce::String (i) + "|tok" + juce::String (i);
        helper.jobs.push_back (job);
    }
    sv::song::Song song;
    song.bpm = 120.0;
    // Names and places match the tags: at 120 bpm, with four beats to a bar, four bars last 8 s,
    // so chorus 3 at bar 12 falls on its tag's 24.000.
    for (int i = 0; i < 20; ++i)
        song.sections.push_back ({ ("chorus " + juce::String (i)).toStdString(), i * 4, 4 });

    for (auto _ : state)
    {
        const auto copy = helper; // the tick copies the snapshot when its counter moved
        auto plan = sv::ai::collect::plan (copy, song, collected, requested);
        benchmark::DoNotOptimize (plan);
    }
}
BENCHMARK (BM_AutoAddTickTwentyJobs)->Unit (benchmark::kMicrosecond);

void BM_AutoAddFitThreeMinutesWithBends (benchmark::State& state)
{
    // An unused folder name keeps the recursive delete at the end to this run's own files.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sv-autoadd-bench", "");
    folder.createDirectory();
    const double rate = 44100.0;
    const int n = (int) (rate * 180.0);
    {
        // This scope destroys the writer before the fit opens the take, because closing it
        // completes the WAV header and flushes the data.
        juce::AudioBuffer<float> take (1, n);
        for (int i = 0; i < n; ++i)
            take.setSample (0, i, 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * i / rate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (folder.getChildFile ("take.wav").createOutputStream().release(), rate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (take, 0, n);
    }
    sv::ai::collect::FitJob job;
    job.download = folder.getChildFile ("take.wav");
    job.result = folder.getChildFile ("fitted.wav");
    job.start = 12.0;
    // The 360 notes span the take: the last runs from 179.5 to 179.95 s, inside its 180 s.
    for (int note = 0; note < 360; ++note) // a note every half second, sliding in and with vibrato
        job.bends.push_back ({ note * 0.5, note * 0.5 + 0.45, (float) (note % 2), note % 3 == 0 ? 2.0f : 0.0f });

    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ai::collect::fit (job));
    folder.deleteRecursively();
}
BENCHMARK (BM_AutoAddFitThreeMinutesWithBends)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace
