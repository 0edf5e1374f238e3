// Renaming the open song: a 16-track song with its full mix, MIDI file and plan in the app
// folder's Songs, renamed back and forth through the song job (the folder moves, the song file,
// the plan and the renamed-songs record are written).

#include "BenchFolder.h"

#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using namespace sv::song;

void BM_RenameSixteenTrackSong (benchmark::State& state)
{
    TempFolder temp;
    const auto app = temp.folder.getChildFile ("app");
    const auto folder = app.getChildFile ("Songs").getChildFile ("Bench A");
    SongJobWork work ({ app, {}, {} });
    SongJob job (work.hooks());

    Song song;
    song.title = "Bench A";
    song.bpm = 120;
    for (int s = 0; s < 10; ++s)
        song.sections.push_back ({ "section " + std::to_string (s), s * 9, 9, 0.5f });
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    std::vector<SongJob::TrackInfo> infos;
    for (int t = 0; t < 16; ++t)
    {
        Part p;
        p.name = "track " + std::to_string (t);
        p.kind = t == 0 ? PartKind::drums : PartKind::lead;
        for (int i = 0; i < 720; ++i)
            p.notes.push_back ({ i * 0.5, 0.5, 40 + i % 30, 0.8f });
        song.parts.push_back (p);
        const auto stem = folder.getChildFile ("stems").getChildFile (job::stemFileName (t, p.name, "added", 1));
        writeStem (stem, audio, 48000);
        infos.push_back (work.info (job, p, stem, song));
    }
    writeStem (folder.getChildFile ("Bench A - full mix.wav"), audio, 48000);
    folder.getChildFile ("Bench A.mid").replaceWithText ("MThd");
    job.openSong (song, infos, folder);
    job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status)
                  { status.rendered.mix = folder.getChildFile ("Bench A - full mix.wav"); });
    job.start();

    bool toB = true;
    auto rename = [&]
    {
        const int handled = job.requestsHandled();
        job.submitRename (toB ? "Bench B" : "Bench A");
        while (job.requestsHandled() == handled)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        toB = !toB;
    };
    rename(); // the job thread's start-up is not the rename's
    for (auto _ : state)
        rename();
    if (job.getStatus().song.title != (toB ? "Bench A" : "Bench B"))
        state.SkipWithError ("the rename didn't happen");
}
BENCHMARK (BM_RenameSixteenTrackSong)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
