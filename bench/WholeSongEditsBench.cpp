// The whole-song edits on a 3-minute, 16-track song (note tracks and library loops): the bar-map
// rewrite alone, a key change C to D through the job thread (every non-drum track rendered again,
// the mix rebuilt), and a rearrangement and a tempo change, each a whole render.
// For the 2-core figure: taskset -c 0,1 sv_bench --benchmark_filter=WholeSong

#include "BenchFolder.h"

#include "song/edits/Rearrange.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int bars = 90; // three minutes at 120 bpm

/** A two-bar loop at 120 bpm: a chord of sines, written once. */
juce::File loopFile (const juce::File& folder, int index)
{
    const int length = (int) (4.0 * rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const auto v = (float) (0.1 *
                                (std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t) +
                                 std::sin (2 * juce::MathConstants<double>::pi * 277.18 * t) +
                                 std::sin (2 * juce::MathConstants<double>::pi * 329.63 * t)) *
                                (0.5 + 0.5 * std::cos (t * 8.0)));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    const auto file = folder.getChildFile ("loop " + juce::String (index) + " 120bpm.wav");
    sv::song::writeStem (file, audio, rate);
    return file;
}

/** 12 note tracks with a note per beat and notes, per-bar effects and clips to carry, and 4 loop tracks. */
sv::song::Song sixteenTracks (const juce::File& loops)
{
    sv::song::Song song;
    song.title = "Bench";
    song.bpm = 120.0;
    const char* names[]{ "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" };
    for (int s = 0; s * 12 < bars; ++s)
        song.sections.push_back ({ names[s % 8], s * 12, std::min (12, bars - s * 12), 0.6f });
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t + 1);
        if (t < 12)
        {
            p.kind = (sv::song::PartKind) (t % 5); // chords, melody, sparkle, pad, bass
            p.sound = t;
            for (int beat = 0; beat < bars * 4; ++beat)
                p.notes.push_back ({ (double) beat, 1.0, 48 + (beat * 7 + t) % 24, 0.7f });
        }
        else
        {
            p.kind = sv::song::PartKind::libraryLoop;
            p.samplePath = loopFile (loops, t).getFullPathName();
            p.loopBars = 2;
            for (int b = 0; b < bars; b += 2)
                p.loopStartBars.push_back (b);
        }
        for (int b = 0; b < bars; ++b)
        {
            p.barSrc.push_back (b % 2);
            if (b % 3 == 0)
                p.chop.insert (b);
            if (b % 12 == 11)
                p.gap.insert (b);
            p.barFilter[b] = 0.5f;
            p.silent.add (b * sv::song::ticksPerBar + 100, b * sv::song::ticksPerBar + 300);
        }
        p.moved.push_back ({ 4096.0, 5120.0, 0.0, { { 10.0, 20.0 } } });
        song.parts.push_back (p);
    }
    return song;
}

/** The song's sections in a new order: every chorus twice and the bridge lengthened. */
std::vector<sv::song::arrange::Item> newOrder (const sv::song::Song& song)
{
    std::vector<sv::song::arrange::Item> order;
    for (int i = 0; i < (int) song.sections.size(); ++i)
    {
        const auto& s = song.sections[(size_t) i];
        order.push_back ({ i, s.name == "bridge" ? s.bars + 4 : s.bars, s.name });
        if (s.name == "chorus")
            order.push_back ({ i, s.bars, s.name });
    }
    return order;
}

void BM_WholeSongBarMapRewrite (benchmark::State& state)
{
    TempFolder loops;
    const auto song = sixteenTracks (loops.folder);
    const auto order = newOrder (song);
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::rearranged (song, sv::song::arrangement (song.sections, order)));
}
BENCHMARK (BM_WholeSongBarMapRewrite)->Unit (benchmark::kMillisecond);

struct OpenBench
{
    TempFolder app, songs, loops;
    sv::song::SongJobWork work{ { app.folder, {}, {} } };
    sv::song::SongJob job{ work.hooks() };

    OpenBench()
    {
        const auto song = sixteenTracks (loops.folder);
        const int stemSamples = (int) (bars * 2.0 * rate);
        juce::AudioBuffer<float> audio (2, stemSamples);
        audio.clear();
        std::vector<sv::song::SongJob::TrackInfo> infos;
        sv::song::Rendered rendered;
        for (size_t i = 0; i < song.parts.size(); ++i)
        {
            auto stem = songs.folder.getChildFile ("stems").getChildFile (
                sv::song::job::stemFileName ((int) i, juce::String (song.parts[i].name), "added", (int) i + 1));
            sv::song::writeStem (stem, audio, rate);
            infos.push_back (work.info (job, song.parts[i], stem, song));
            rendered.stems.push_back (stem);
        }
        sv::song::job::Session session;
        session.render.sampleRate = rate;
        session.editCounter = 16;
        work.setSession (job, session);
        job.withLock ([&] (sv::song::SongJob::EditArgs&, sv::song::SongJob::Status& status) { status.rendered = rendered; });
        job.openSong (song, infos, songs.folder);
    }

    /** Queues an edit and waits for the job to finish it; false when it published nothing. */
    bool run (const std::function<void()>& queue)
    {
        const int before = job.getStatus().songVersion;
        queue();
        while (job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return job.getStatus().songVersion != before;
    }
};

/** C major to D major and back: every note and loop track rendered again, the mix rebuilt. */
void BM_WholeSongKeyChange16Tracks (benchmark::State& state)
{
    OpenBench open;
    int key = 2;
    for (auto _ : state)
    {
        if (!open.run ([&] { open.job.editTrack (key, sv::song::SongJob::EditOp::keyChange); }))
            state.SkipWithError ("the key change published nothing");
        key = key == 2 ? 0 : 2;
    }
}
BENCHMARK (BM_WholeSongKeyChange16Tracks)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();

/** Arg 0: a rearrangement (every chorus twice); arg 1: a tempo change. Each renders the whole song. */
void BM_WholeSongRender16Tracks (benchmark::State& state)
{
    OpenBench open;
    const auto order = newOrder (open.job.openSongCopy());
    double bpm = 128.0;
    for (auto _ : state)
    {
        const bool published =
            state.range (0) == 0 ? open.run ([&] { open.job.rearrange (order); }) : open.run ([&] { open.job.setSongBpm (bpm); });
        if (!published)
            state.SkipWithError ("the edit published nothing");
        bpm = bpm == 128.0 ? 120.0 : 128.0;
    }
}
BENCHMARK (BM_WholeSongRender16Tracks)->Arg (0)->Arg (1)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
} // namespace
