// Tracks added from the library, as the song job runs them: an instrument added with a cold
// features cache (40 loops judged), an 808 over a five-minute song with three bass stems, and a
// three-minute drum loop stem sliced into its hits. Parts render as a short silence, so the
// figures are the edits' own work.

#include "BenchFolder.h"
#include "support/SilentRender.h"

#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace sv::song;
using svtest::silentRender;

namespace
{
constexpr double rate = 48000.0;

// A song job with its own app and song folders. Member order matters: work needs the folder and
// job needs the work's hooks, and destruction runs in reverse, so the folder outlives both.
struct Rig
{
    TempFolder temp;
    SongJobWork work{ { temp.folder.getChildFile ("app"), silentRender, {} } };
    SongJob job{ work.hooks() };

    /** Opens song with one stem per part, made by stemOf (empty: a short silence). */
    void open (const Song& song, const std::function<juce::AudioBuffer<float> (size_t)>& stemOf)
    {
        const auto folder = temp.folder.getChildFile ("song");
        std::vector<SongJob::TrackInfo> infos;
        for (size_t i = 0; i < song.parts.size(); ++i)
        {
            auto audio = stemOf (i);
            // An empty buffer becomes 2400 samples, 50 ms at 48 kHz. The clear is needed because
            // setSize leaves new memory unset.
            if (audio.getNumSamples() == 0)
            {
                audio.setSize (2, 2400);
                audio.clear();
            }
            // The file name carries the part's index and an edit number counted from 1, so stems
            // of equally named parts stay apart.
            const auto stem =
                folder.getChildFile ("stems").getChildFile (job::stemFileName ((int) i, song.parts[i].name, "added", (int) i + 1));
            stem.getParentDirectory().createDirectory();
            writeStem (stem, audio, rate);
            infos.push_back (work.info (job, song.parts[i], stem, song));
        }
        auto session = work.session (job);
        // The stems used the numbers 1 to n, so the counter is set to n to match the highest one.
        // This is done before the song is opened.
        session.editCounter = (int) song.parts.size();
        work.setSession (job, session);
        job.openSong (song, infos, folder);
    }

    /** Queues the edit and waits until it is done; the wall time it took. */
    double run (int track, EditOp op)
    {
        // The clock starts before the edit is queued, so queueing counts too. The wait relies on
        // editsPending being set by the time editTrack returns. Polling every 2 ms can add about
        // that much to the result, which is in seconds as SetIterationTime expects.
        const auto start = std::chrono::steady_clock::now();
        job.editTrack (track, op);
        while (job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
};

// The other fields keep their defaults, so the part has no notes until the caller adds them.
Part named (const char* name, PartKind kind)
{
    Part p;
    p.name = name;
    p.kind = kind;
    return p;
}

// A kick on each beat and a noise hat halfway to the next. Three minutes at 120 BPM hold 360 of
// each.
juce::AudioBuffer<float> drumLoop (double seconds, double bpm)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    audio.clear();
    juce::Random random (5);
    const double beat = 60.0 / bpm;
    for (int b = 0; b * beat < seconds; ++b)
    {
        // At 120 BPM a beat is 24000 samples, so the first kick is at 0 and the first hat at
        // 12000.
        const int kick = (int) (b * beat * rate), hat = (int) ((b + 0.5) * beat * rate);
        // A decaying 49 Hz sine of 14400 samples, cut off at the end of the buffer. At 120 BPM it
        // still sounds when the hat enters, which is why both are added to the buffer rather than
        // set.
        for (int i = 0; i < (int) (0.3 * rate) && kick + i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.addSample (c, kick + i, 0.8f * std::exp (-12.0f * i / (float) rate) * std::sin (6.2832f * 49.0f * i / (float) rate));
        // 50 ms of fast-decaying noise, drawn separately for each channel.
        for (int i = 0; i < (int) (0.05 * rate) && hat + i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                audio.addSample (c, hat + i, 0.3f * std::exp (-80.0f * i / (float) rate) * (random.nextFloat() * 2.0f - 1.0f));
    }
    return audio;
}
} // namespace

static void BM_AddInstrumentColdCache (benchmark::State& state)
{
    // 48 two-bar keys loops whose key can't be known: the edit judges the best 40 and finds none.
    TempFolder lib;
    Library library;
    for (int i = 0; i < 48; ++i)
    {
        juce::AudioBuffer<float> audio (2, (int) (4.0 * rate));
        // Seeded by the file's number, so the 48 files differ but are the same on each run. Plain
        // noise has no pitch to find a key in.
        juce::Random random (i);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < audio.getNumSamples(); ++s)
                audio.setSample (c, s, 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        const auto file = lib.folder.getChildFile ("Keys " + juce::String (i) + " 120.wav");
        writeStem (file, audio, rate);
        // The key is left at its default, since the loop has none to state.
        LibraryEntry e;
        e.path = file.getFullPathName();
        e.pack = "lib";
        e.kind = SampleKind::loop;
        e.loopKind = LoopKind::keys;
        e.bpm = 120.0;
        library.entries.push_back (e);
    }
    Song song;
    song.title = "bench";
    song.bpm = 120.0;
    song.sections = { { "verse", 0, 8, 0.5f } };
    song.parts = { named ("keys", PartKind::chords) };

    for (auto _ : state)
    {
        Rig rig; // a new app folder: a cold features cache
        rig.work.setLibrary (rig.job, library);
        rig.open (song, [] (size_t) { return juce::AudioBuffer<float>(); });
        // For this edit the track argument carries the kind of loop wanted. Only the edit's own
        // time is reported, so building the rig and opening the song don't count.
        state.SetIterationTime (rig.run ((int) LoopKind::keys, EditOp::addInstrument));
    }
}
BENCHMARK (BM_AddInstrumentColdCache)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

static void BM_Add808FiveMinuteSong (benchmark::State& state)
{
    // 150 bars at 120 bpm, kicks on every beat, three bass stems of five minutes.
    Song song;
    song.title = "bench";
    song.bpm = 120.0;
    song.sections = { { "verse", 0, 150, 0.6f } };
    auto drums = named ("drums", PartKind::drums);
    // 150 bars of four beats make 600 kicks, and 300 seconds at half a second a beat.
    for (int b = 0; b < 600; ++b)
        drums.notes.push_back ({ (double) b, 0.25, 36, 0.9f });
    // The sub bass is a library loop by kind, so only its name says that it is a bass.
    song.parts = { drums, named ("bass", PartKind::bass), named ("sub bass", PartKind::libraryLoop), named ("bass 2", PartKind::bass) };

    // One rig serves all the iterations, because writing the five-minute stems again would take
    // long. The loop therefore has to undo its edit.
    Rig rig;
    rig.open (song,
              [] (size_t i)
              {
                  // The drums need no real audio here: an empty buffer makes open write the short
                  // silence.
                  if (i == 0)
                      return juce::AudioBuffer<float>();
                  juce::AudioBuffer<float> audio (2, (int) (300.0 * rate));
                  // One semitone up per part, so the three basses differ: about 58.3, 61.7 and
                  // 65.4 Hz.
                  const double hz = 55.0 * std::pow (2.0, (double) i / 12.0);
                  for (int s = 0; s < audio.getNumSamples(); ++s)
                      for (int c = 0; c < 2; ++c)
                          audio.setSample (c, s, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * s / rate));
                  return audio;
              });
    for (auto _ : state)
    {
        state.SetIterationTime (rig.run (0, EditOp::add808));
        // Takes the 808 off again outside the measured time, and waits for that, so the next pass
        // starts from the same song.
        rig.job.editTrack (0, EditOp::undo);
        while (rig.job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // Read after the last undo, so it shows whether the song is back to its four tracks.
    state.counters["tracks"] = (double) rig.job.getStatus().trackInfos.size();
}
BENCHMARK (BM_Add808FiveMinuteSong)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

static void BM_SliceThreeMinuteLoop (benchmark::State& state)
{
    Song song;
    song.title = "bench";
    song.bpm = 120.0;
    // 90 bars at 120 BPM are 180 seconds, the length of the stem made below.
    song.sections = { { "verse", 0, 90, 0.6f } };
    auto loop = named ("beat", PartKind::libraryLoop);
    loop.samplePath = "/lib/Beat 120.wav";
    song.parts = { loop };
    const auto stem = drumLoop (180.0, 120.0);

    for (auto _ : state)
    {
        // A new rig for each pass, since slicing changes the part and a second slice would not
        // start from a loop.
        Rig rig;
        rig.open (song, [&] (size_t) { return stem; });
        state.SetIterationTime (rig.run (0, EditOp::slice));
        // The stem holds 720 hits, 360 kicks and 360 hats, a figure to compare this count with.
        state.counters["notes"] = (double) rig.job.openSongCopy().parts[0].notes.size();
    }
}
BENCHMARK (BM_SliceThreeMinuteLoop)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
