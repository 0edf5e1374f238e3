// Re-sounding a three-minute keys loop as the edit runs it: the stem read, its chords transcribed
// and the new part rendered by the real part renderer, then written as a stem.

#include "song/edits/Resound.h"
#include "song/work/SongJobWork.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>

using namespace sv::song;

namespace
{
constexpr double benchBpm = 120.0;
constexpr int benchBars = 90; // three minutes at 120

/** Triads changing every two bars (C, Am, F, G), three harmonics each, written a second at a time. */
juce::File writeKeysStem (const juce::File& file, double rate)
{
    static const std::array<std::array<int, 3>, 4> chordNotes{ { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } } };
    file.getParentDirectory().createDirectory();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    const double seconds = benchBars * 4.0 * 60.0 / benchBpm;
    juce::AudioBuffer<float> second (2, (int) rate);
    for (int s = 0; s < (int) seconds; ++s)
    {
        for (int i = 0; i < second.getNumSamples(); ++i)
        {
            const double t = s + i / rate;
            const auto& notes = chordNotes[(size_t) ((int) (t / 4.0) % 4)]; // two bars are four seconds
            double v = 0.0;
            for (int n : notes)
            {
                const double w = juce::MathConstants<double>::twoPi * 440.0 * std::exp2 ((n - 69) / 12.0);
                for (int h = 1; h <= 3; ++h)
                    v += std::sin (w * h * t) / h;
            }
            second.setSample (0, i, (float) (0.08 * v));
            second.setSample (1, i, (float) (0.08 * v));
        }
        writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }
    return file;
}
} // namespace

static void BM_ResoundThreeMinuteKeysLoop (benchmark::State& state)
{
    TempFolder app, songs;
    const auto folder = songs.folder.getChildFile ("Bench");
    const auto stem = writeKeysStem (folder.getChildFile ("stems").getChildFile ("01 keys (added 1).wav"), 48000.0);

    Song song;
    song.title = "Bench";
    song.bpm = benchBpm;
    song.sections = { { "verse", 0, benchBars / 2, 0.5f }, { "chorus", benchBars / 2, benchBars - benchBars / 2, 0.9f } };
    Part keys;
    keys.name = "keys";
    keys.kind = PartKind::libraryLoop; // heard from its stem, not from notes
    song.parts = { keys };

    int notes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SongJobWork work ({ app.folder, {}, {} }); // the real part renderer
        SongJob job (work.hooks());
        auto& context = work.context (job);
        job.openSong (song, { work.info (job, keys, stem, song) }, folder);
        context.withLock ([] (EditArgs& args, Status&) { args.resoundText[0] = { "felt piano", false }; });
        state.ResumeTiming();

        applyResound (context, 0);

        state.PauseTiming();
        const auto after = job.openSongCopy();
        notes = after.parts.size() == 2 ? (int) after.parts[1].notes.size() : -1;
        state.ResumeTiming();
    }
    if (notes <= 0)
        state.SkipWithError ("the track wasn't re-sounded");
    state.counters["notes"] = notes;
}
BENCHMARK (BM_ResoundThreeMinuteKeysLoop)->Unit (benchmark::kSecond)->Iterations (2);
