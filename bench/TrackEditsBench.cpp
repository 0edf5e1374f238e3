// "Write the rest again" over 16 tracks through the job thread, and the full mix rebuilt from 16
// three-minute stems.

#include "BenchFolder.h"

#include "song/job/SessionFile.h"
#include "song/render/MixRebuild.h"
#include "song/render/PartRenderer.h"
#include "song/work/SongJobWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

/** A song of bars bars at 90 bpm with 16 built-in-sound tracks that each play a note per beat. */
sv::song::Song sixteenTracks (int bars)
{
    sv::song::Song song;
    song.title = "Bench";
    song.bpm = 90.0;
    song.key = 9;
    song.minor = true;
    for (int s = 0; s * 8 < bars; ++s)
        song.sections.push_back ({ "section", s * 8, std::min (8, bars - s * 8), 0.6f });
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part p;
        p.name = "track " + std::to_string (t + 1);
        p.kind = (sv::song::PartKind) (t % 4); // chords, melody, sparkle, pad
        p.sound = t;
        for (int beat = 0; beat < bars * 4; ++beat)
            p.notes.push_back ({ (double) beat, 1.0, 57 + (beat * 7 + t) % 12, 0.7f });
        song.parts.push_back (p);
    }
    return song;
}

/** Opens song in job with one stem per part written from a quiet buffer of the given length. */
void openWithStems (sv::song::SongJobWork& work, sv::song::SongJob& job, const sv::song::Song& song, const juce::File& folder,
                    int stemSamples)
{
    juce::AudioBuffer<float> audio (2, stemSamples);
    for (int i = 0; i < stemSamples; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.05f * (float) std::sin (i * (0.01 + 0.001 * c)));
    std::vector<sv::song::SongJob::TrackInfo> infos;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        auto stem = folder.getChildFile ("stems").getChildFile (
            sv::song::job::stemFileName ((int) i, juce::String (song.parts[i].name), "added", (int) i + 1));
        sv::song::writeStem (stem, audio, rate);
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    sv::song::job::Session session;
    session.render.sampleRate = rate;
    session.seed = 11;
    session.editCounter = 16;
    work.setSession (job, session);
    job.openSong (song, infos, folder);
}

/** Arg 0: the part renderer over a 16-bar song; arg 1: a stand-in render of three minutes, which
    leaves the cost of the edit itself (swaps, stem writes, publishing, session saves). */
void BM_WriteTheRestAgain16Tracks (benchmark::State& state)
{
    const bool standIn = state.range (0) == 1;
    const int bars = standIn ? 68 : 16; // 68 bars at 90 bpm is about three minutes
    const int stemSamples = (int) (bars * 240.0 / 90.0 * rate);
    TempFolder app, songs;
    sv::song::SongJobWork::Config config{ app.folder, {}, {} };
    if (standIn)
        config.renderPart = [stemSamples] (const sv::song::Song&, const sv::song::Part&, const sv::song::RenderSettings&,
                                           juce::AudioBuffer<float>& out, const std::function<bool()>&)
        {
            out.setSize (2, stemSamples);
            out.clear();
            return true;
        };
    sv::song::SongJobWork work (config);
    sv::song::SongJob job (work.hooks());
    const auto song = sixteenTracks (bars);
    openWithStems (work, job, song, songs.folder, stemSamples);

    for (auto _ : state)
    {
        job.editTrack (-1, sv::song::SongJob::EditOp::writeRestAgain);
        while (job.getStatus().editsPending)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    if (!job.getStatus().message.startsWith ("16 tracks written again"))
        state.SkipWithError ("not every track was written again");
}
BENCHMARK (BM_WriteTheRestAgain16Tracks)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

/** The full mix from 16 stems of three minutes each (24-bit WAV files on disk). */
void BM_RebuildMix16Stems (benchmark::State& state)
{
    TempFolder temp;
    const int length = (int) (180.0 * rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.05f * (float) std::sin (i * (0.01 + 0.001 * c)));
    std::vector<sv::song::TrackInfo> tracks (16);
    for (int t = 0; t < 16; ++t)
    {
        auto file = temp.folder.getChildFile ("stem " + juce::String (t) + ".wav");
        sv::song::writeStem (file, audio, rate);
        tracks[(size_t) t].file = file.getFullPathName();
    }
    sv::song::Song song;
    song.title = "Bench";
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::rebuildMix (song, tracks, temp.folder, rate));
}
BENCHMARK (BM_RebuildMix16Stems)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
} // namespace
