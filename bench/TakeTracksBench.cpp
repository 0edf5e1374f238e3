// Removing a track of a three-minute, 16-track song (a song copy and the full mix rebuilt from 15
// stems), and bringing a track over from a 16-part take (reading and parsing its "song.json").

#include "BenchFolder.h"

#include "base/SafeFile.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Times two edits on an opened 16-part song: deleting a track, and bringing one over from a take
// folder. Each benchmark first builds an OpenSong, which writes a stem per part, sets the session
// and opens the song, all before the timed loop. run() then queues an edit and polls the job's
// status until nothing is pending. After the loop the status is checked, so an edit that did
// nothing ends in an error instead of a fast time.
constexpr double rate = 48000.0;
constexpr int bars = 68; // about three minutes at 90 bpm

sv::song::Song sixteenTracks (const juce::String& title)
{
    sv::song::Song song;
    song.title = title;
    song.bpm = 90.0;
    // Sections start every 8 bars and the last is cut to fit: with 68 bars, the ninth starts at
    // bar 64 and gets min (8, 4) = 4 bars.
    for (int s = 0; s * 8 < bars; ++s)
        song.sections.push_back ({ "section", s * 8, std::min (8, bars - s * 8), 0.6f });
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t + 1);
        p.kind = (sv::song::PartKind) (t % 6);
        // 272 notes per track. The pitch stays within 57 to 68, and the track number shifts the
        // pattern so that neighbouring tracks differ.
        for (int beat = 0; beat < bars * 4; ++beat)
            p.notes.push_back ({ (double) beat, 1.0, 57 + (beat * 7 + t) % 12, 0.7f });
        song.parts.push_back (p);
    }
    return song;
}

/** Writes one three-minute stem per part into folder/stems; returns their descriptions' files. */
juce::StringArray writeStems (const sv::song::Song& song, const juce::File& folder)
{
    // 240 / bpm is the length of a four-beat bar in seconds: 68 * 240 / 90 is about 181.3 s, or
    // 8.7 million frames.
    const int length = (int) (bars * 240.0 / song.bpm * rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.05f * (float) std::sin (i * (0.01 + 0.001 * c)));
    juce::StringArray files;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        auto stem = folder.getChildFile ("stems").getChildFile (
            sv::song::job::stemFileName ((int) i, juce::String (song.parts[i].name), "added", (int) i + 1));
        sv::song::writeStem (stem, audio, rate);
        files.add (stem.getFullPathName());
    }
    return files;
}

struct OpenSong
{
    // Members are built in this order and destroyed in reverse: work needs app.folder and job
    // needs work's hooks, so the job goes first and the folders last.
    TempFolder app, songs;
    juce::File folder = songs.folder.getChildFile ("Bench");
    sv::song::SongJobWork work{ { app.folder, {}, {} } };
    sv::song::SongJob job{ work.hooks() };
    sv::song::Song song = sixteenTracks ("Bench");

    OpenSong()
    {
        std::vector<sv::song::SongJob::TrackInfo> infos;
        // infos.size() is read before push_back adds the entry, so each file is paired with the
        // part of the same index.
        for (auto& file : writeStems (song, folder))
            infos.push_back (work.info (job, song.parts[(size_t) infos.size()], juce::File (file), song));
        sv::song::job::Session session;
        session.render.sampleRate = rate;
        // Equals the highest number writeStems gave a stem name, 16 for the last part.
        session.editCounter = 16;
        work.setSession (job, session);
        job.openSong (song, infos, folder);
    }

    void run (int track, sv::song::SongJob::EditOp op)
    {
        job.editTrack (track, op);
        while (job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

void BM_RemoveTrackOf16 (benchmark::State& state)
{
    OpenSong open;
    for (auto _ : state)
    {
        open.run (3, sv::song::SongJob::EditOp::deleteTrack);
        // The undo is left out of the time but must finish here, so that the next pass again
        // deletes from 16 tracks.
        state.PauseTiming();
        open.run (0, sv::song::SongJob::EditOp::undo); // brings it back (and rebuilds the mix once more)
        state.ResumeTiming();
    }
    if (!open.job.getStatus().message.startsWith ("undone"))
        state.SkipWithError ("the track wasn't removed and brought back");
}
BENCHMARK (BM_RemoveTrackOf16)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

void BM_TrackFromA16PartTake (benchmark::State& state)
{
    OpenSong open;
    const auto take = open.songs.folder.getChildFile ("Bench (take 2)");
    const auto takeSong = sixteenTracks ("Bench (take 2)");
    auto* o = new juce::DynamicObject();
    // The var holds a reference to the object, so o stays usable while root lives.
    juce::var root (o);
    o->setProperty ("song", sv::song::file::songToVar (takeSong));
    o->setProperty ("stems", sv::song::file::strings (writeStems (takeSong, take)));
    sv::writeJsonFile (take.getChildFile ("song.json"), root);
    open.job.withLock (
        [&] (sv::song::SongJob::EditArgs& a, sv::song::SongJob::Status& status)
        {
            status.takes = { open.folder, take };
            a.takeArgs[1] = 1;
            a.takeArgs[2] = 5;
        });
    const int before = open.job.getStatus().songVersion;
    for (auto _ : state)
        open.run (5, sv::song::SongJob::EditOp::trackFromTake);
    // Each pass must raise the version by exactly one: five passes, five versions.
    if (open.job.getStatus().songVersion != before + (int) state.iterations())
        state.SkipWithError ("the track wasn't brought over");
}
BENCHMARK (BM_TrackFromA16PartTake)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
} // namespace
