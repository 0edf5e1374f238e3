/*
 * Measures opening a saved song folder and re-rendering one track of it, both through the song
 * job. saveSong first writes short silent stems and opens the song on a job; the timed loops then
 * send a request and poll the status until the song version changes. Each benchmark declares its
 * BenchFolder first, so the files are deleted only after the job and work objects are gone.
 */
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using sv::song::SongJob;
using sv::song::SongJobWork;

struct BenchFolder
{
    // Picks a name not yet in use, so a folder left by another run isn't mixed in.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sv-folder-bench", "");
    BenchFolder() { root.createDirectory(); }
    ~BenchFolder() { root.deleteRecursively(); }
};

// Has no time limit: a condition that never comes true hangs the benchmark. The sleep between
// checks can add about 200 microseconds to a measured pass.
template <typename Pred> void waitFor (Pred pred)
{
    while (!pred())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

/** A saved 16-track song of 3 minutes at 120 bpm: 90 bars, busy note lists, short stems. */
sv::song::Song sixteenTracks()
{
    sv::song::Song song;
    song.title = "Bench";
    song.bpm = 120;
    for (int s = 0; s < 10; ++s)
        song.sections.push_back ({ "section " + std::to_string (s), s * 9, 9, 0.5f });
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t);
        p.kind = t == 0 ? sv::song::PartKind::drums : sv::song::PartKind::lead;
        // 720 notes half a beat apart cover 360 beats, which is exactly the 90 bars of the ten
        // sections.
        for (int i = 0; i < 720; ++i)
            p.notes.push_back ({ i * 0.5, 0.5, 40 + i % 30, 0.8f });
        song.parts.push_back (p);
    }
    return song;
}

// Builds one info per part in the order of song.parts. The stems last stemSeconds, whatever the
// song's own length, which keeps the setup quick.
void saveSong (SongJobWork& work, SongJob& job, const juce::File& folder, const sv::song::Song& song, int stemSeconds)
{
    std::vector<SongJob::TrackInfo> infos;
    juce::AudioBuffer<float> audio (2, 48000 * stemSeconds);
    audio.clear();
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        auto stem = folder.getChildFile ("stems").getChildFile (sv::song::job::stemFileName ((int) i, song.parts[i].name, "added", 1));
        sv::song::writeStem (stem, audio, 48000);
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    job.openSong (song, infos, folder);
}

void BM_OpenSixteenTrackFolder (benchmark::State& state)
{
    BenchFolder temp;
    const auto folder = temp.root.getChildFile ("song");
    folder.createDirectory();
    {
        // This pair exists only to put the song on disk. The inner block destroys it before a
        // second pair is made on the same app folder, so the measured job starts without the song
        // open.
        SongJobWork work ({ temp.root.getChildFile ("app"), {}, {} });
        SongJob job (work.hooks());
        saveSong (work, job, folder, sixteenTracks(), 1);
    }
    SongJobWork work ({ temp.root.getChildFile ("app"), {}, {} });
    SongJob job (work.hooks());
    job.start();
    const auto other = temp.root.getChildFile ("nothing");
    for (auto _ : state)
    {
        // Read before the request goes out: read afterwards, a quick open could already have
        // changed the version, and the wait would never end.
        const int version = job.getStatus().songVersion;
        job.submitOpen (folder);
        waitFor ([&] { return job.getStatus().songVersion != version; });
        state.PauseTiming();
        // Taking the lock with an empty body waits for any current holder to finish before
        // openSong replaces the song. This and the replacement are kept out of the measured time.
        job.withLock ([] (SongJob::EditArgs&, SongJob::Status&) {});
        job.openSong ({}, {}, other); // so the next open of the same folder isn't skipped
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenSixteenTrackFolder)->Unit (benchmark::kMillisecond)->UseRealTime();

/** One re-render edit of a 3-minute track: the render is a stand-in that fills a buffer, so this
    measures the stem write and the publish (with its session save) around it. */
void BM_ReRenderEditThreeMinuteTrack (benchmark::State& state)
{
    BenchFolder temp;
    const auto folder = temp.root.getChildFile ("song");
    folder.createDirectory();
    auto render = [] (const sv::song::Song&, const sv::song::Part&, const sv::song::RenderSettings& s, juce::AudioBuffer<float>& out,
                      const std::function<bool()>&)
    {
        out.setSize (2, (int) (s.sampleRate * 180));
        for (int c = 0; c < 2; ++c)
        {
            auto* w = out.getWritePointer (c);
            // Gives a cheap, repeatable signal from -0.3 to just under 0.3; i = 10 gives 0.3 *
            // (370 - 500) / 500 = -0.078. At 48 kHz i stays below 8,640,000, so i * 37 reaches
            // about 320 million and fits an int.
            for (int i = 0; i < out.getNumSamples(); ++i)
                w[i] = 0.3f * (float) ((i * 37 % 1000) - 500) / 500.0f;
        }
        return true;
    };
    SongJobWork work ({ temp.root.getChildFile ("app"), render, {} });
    SongJob job (work.hooks());
    saveSong (work, job, folder, sixteenTracks(), 1);
    for (auto _ : state)
    {
        const int version = job.getStatus().songVersion;
        job.editTrack (3, SongJob::EditOp::change);
        // Both conditions are needed: a new version alone doesn't show that the queue is empty,
        // and the next pass would then start on a busy job.
        waitFor ([&] { return job.getStatus().songVersion != version && !job.getStatus().editsPending; });
    }
}
// The work happens on the job's thread while this one sleeps, so CPU time of this thread would
// miss it.
BENCHMARK (BM_ReRenderEditThreeMinuteTrack)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

/** The same edit with the part renderer: a 3-minute melody track on a built-in sound. */
void BM_ReRenderEditThreeMinuteTrackRealRender (benchmark::State& state)
{
    BenchFolder temp;
    const auto folder = temp.root.getChildFile ("song");
    folder.createDirectory();
    SongJobWork work ({ temp.root.getChildFile ("app"), {}, {} });
    SongJob job (work.hooks());
    saveSong (work, job, folder, sixteenTracks(), 1);
    for (auto _ : state)
    {
        const int version = job.getStatus().songVersion;
        job.editTrack (3, SongJob::EditOp::change);
        waitFor ([&] { return job.getStatus().songVersion != version && !job.getStatus().editsPending; });
    }
}
BENCHMARK (BM_ReRenderEditThreeMinuteTrackRealRender)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
