// A section variation on a three-minute, 16-track song through the job thread: the renders of the
// marked tracks plus the full mix rebuilt from the stems.

#include "BenchFolder.h"

#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int bars = 68; // about three minutes at 90 bpm

/** 15 built-in-sound tracks and a drum kit that play a note per beat everywhere, and a transitions track. */
sv::song::Song playingEverywhere()
{
    sv::song::Song song;
    song.title = "Bench";
    song.bpm = 90.0;
    song.key = 9;
    song.minor = true;
    // Nine sections: eight of 8 bars, then one that starts at bar 64 and is cut to min (8, 68 -
    // 64) = 4 bars.
    for (int s = 0; s * 8 < bars; ++s)
        song.sections.push_back ({ "section " + std::to_string (s + 1), s * 8, std::min (8, bars - s * 8), 0.6f });
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t + 1);
        // Tracks 0 to 13 cycle through the enum's values 0 to 4; index 14 is the drum kit and 15
        // the transitions track.
        p.kind = t == 14 ? sv::song::PartKind::drums : t == 15 ? sv::song::PartKind::transitions : (sv::song::PartKind) (t % 5);
        p.sound = t;
        // 68 * 4 = 272 notes a track. Drums cycle through pitches 36, 38, 40 and 42; the others
        // stay within 57 to 68, shifted by the track index so that neighbouring tracks differ.
        for (int beat = 0; beat < bars * 4; ++beat)
            p.notes.push_back (
                { (double) beat, 1.0, p.kind == sv::song::PartKind::drums ? 36 + beat % 4 * 2 : 57 + (beat * 7 + t) % 12, 0.7f });
        song.parts.push_back (p);
    }
    return song;
}

void BM_HitHarder16Tracks (benchmark::State& state)
{
    // Locals are destroyed in reverse order: the job goes first, then the work object whose hooks
    // it holds, and the folders last.
    TempFolder app, songs;
    sv::song::SongJobWork work ({ app.folder, {}, {} });
    sv::song::SongJob job (work.hooks());
    const auto song = playingEverywhere();

    // 240 / bpm is the length of a four-beat bar in seconds: 68 * 240 / 90 is about 181.3 s, or
    // some 8.7 million samples a channel.
    const int stemSamples = (int) (bars * 240.0 / song.bpm * rate);
    juce::AudioBuffer<float> audio (2, stemSamples);
    audio.clear();
    std::vector<sv::song::SongJob::TrackInfo> infos;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        auto stem = songs.folder.getChildFile ("stems").getChildFile (
            sv::song::job::stemFileName ((int) i, juce::String (song.parts[i].name), "added", (int) i + 1));
        sv::song::writeStem (stem, audio, rate);
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    sv::song::job::Session session;
    session.render.sampleRate = rate;
    // Matches the highest number given to a stem name above, where the 16 stems are numbered 1 to
    // 16.
    session.editCounter = 16;
    work.setSession (job, session);
    job.openSong (song, infos, songs.folder);

    for (auto _ : state)
    {
        // The call only queues the edit, so the pass lasts until the job reports nothing pending.
        // Polling can add a millisecond or so.
        job.changeSection (2, sv::song::SongJob::VaryKind::hitHarder);
        while (job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // An edit that stops being pending hasn't necessarily succeeded; the closing message tells a
    // published variation from a failed one.
    if (!job.getStatus().message.endsWith ("hits harder"))
        state.SkipWithError ("the variation wasn't published");
}
// One pass, since a second would vary a section that was already changed. Real time is needed
// because this thread mostly sleeps while the job works.
BENCHMARK (BM_HitHarder16Tracks)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace
