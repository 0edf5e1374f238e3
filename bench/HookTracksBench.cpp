// The vocal search over a large library, a chop hook that passes over eleven library vocals before
// the twelfth, and a tuned vocal from a ten-minute 96 kHz take, each as the edits run them. Peak
// memory is reported as the growth of the process's peak resident size (run a benchmark alone,
// with --benchmark_filter, to read it).

#include "song/edits/HookTracks.h"
#include "song/edits/VocalTracks.h"
#include "song/work/SongJobWork.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace sv::song;

namespace
{

/** 60,000 entries in 600 packs: about one in eight a vocal by name or folder, the rest instruments. */
Library bigLibrary()
{
    static const char* words[] = { "vocal chop", "Vox Adlib", "piano chords", "808 bass", "kick", "synth lead", "guitar riff", "strings" };
    Library library;
    library.entries.reserve (60000);
    for (int i = 0; i < 60000; ++i)
    {
        LibraryEntry e;
        e.pack = "Pack " + juce::String (i % 600);
        const auto folder = (i % 5 == 0) ? juce::String ("Vocals") : juce::String ("Loops");
        e.path = "/library/" + e.pack + "/" + folder + "/" + words[i % 8] + " " + juce::String (i) + ".wav";
        e.kind = i % 3 == 0 ? SampleKind::loop : SampleKind::melodicShot;
        e.loopKind = i % 17 == 0 ? LoopKind::vocal : (i % 11 == 0 ? LoopKind::drums : LoopKind::none);
        library.entries.push_back (std::move (e));
    }
    return library;
}

/** A mono 24-bit WAV written a second at a time, so that making it costs no memory. sample(t)
    gives the signal at t seconds. */
juce::File writeLong (const juce::File& file, double rate, int seconds, const std::function<float (double)>& sample)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    stream.release();
    juce::AudioBuffer<float> second (1, (int) rate);
    for (int s = 0; s < seconds; ++s)
    {
        for (int i = 0; i < second.getNumSamples(); ++i)
            second.setSample (0, i, sample (s + i / rate));
        writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }
    return file;
}

/** Sung syllables (pitched) or breaths (noise) every half second. */
float syllables (double t, bool pitched)
{
    static juce::Random random (1);
    const double inSyllable = std::fmod (t, 0.5);
    if (inSyllable > 0.3)
        return 0.0f;
    const double envelope = std::sin (juce::MathConstants<double>::pi * inSyllable / 0.3);
    if (!pitched)
        return (float) (0.3 * envelope * (random.nextFloat() * 2.0f - 1.0f));
    const double note = 57.0 + 2.0 * std::floor (std::fmod (t, 4.0));
    const double phase = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) * t;
    return (float) (0.3 * envelope * (std::sin (phase) + 0.4 * std::sin (2.0 * phase)));
}

bool quietRender (const Song&, const Part&, const RenderSettings& settings, juce::AudioBuffer<float>& out, const std::function<bool()>&)
{
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    out.clear();
    return true;
}

Song benchSong()
{
    Song song;
    song.title = "Bench";
    song.bpm = 100.0;
    song.key = 9;
    song.minor = true;
    song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
    Part keys;
    keys.name = "keys";
    keys.kind = PartKind::chords;
    for (int bar = 0; bar < 8; ++bar)
        keys.notes.push_back ({ bar * 4.0, 4.0, 57, 0.7f });
    song.parts = { keys };
    return song;
}

/** A job with the song open in its folder; the edits run on the calling thread through its context. */
struct OpenSong
{
    explicit OpenSong (Song song) : work ({ app.folder, quietRender, {} })
    {
        const auto folder = songs.folder.getChildFile (song.title);
        folder.createDirectory();
        job.openSong (song, std::vector<SongJob::TrackInfo> (song.parts.size()), folder);
    }

    TempFolder app, songs;
    SongJobWork work;
    SongJob job{ work.hooks() };
};
} // namespace

static void BM_VocalsToChop60k (benchmark::State& state)
{
    const auto library = bigLibrary();
    auto song = benchSong();
    song.parts[0].samplePath = library.entries[12345].path;
    int found = 0;
    for (auto _ : state)
        found = vocalsToChop (library, library, song, 7).size();
    state.counters["found"] = found;
}
BENCHMARK (BM_VocalsToChop60k)->Unit (benchmark::kMillisecond);

static void BM_ChopHookPastElevenVocals (benchmark::State& state)
{
    TempFolder files;
    // Eleven breathy vocals from the song's own pack, ranked first, then one sung vocal: every
    // read is two minutes long.
    Library library;
    for (int i = 0; i < 12; ++i)
    {
        const bool sung = i == 11;
        LibraryEntry e;
        e.pack = sung ? "Other" : "Mine";
        e.path = writeLong (files.folder.getChildFile ("vocal " + juce::String (i) + ".wav"), 44100.0, 120,
                            [sung] (double t) { return syllables (t, sung); })
                     .getFullPathName();
        library.entries.push_back (e);
    }
    LibraryEntry own;
    own.pack = "Mine";
    own.path = "/library/Mine/keys.wav";
    library.entries.push_back (own);
    auto song = benchSong();
    song.parts[0].samplePath = own.path;

    const double before = peakRssMb();
    int candidate = -1;
    for (auto _ : state)
    {
        state.PauseTiming();
        OpenSong open (song);
        open.work.setLibrary (open.job, library);
        auto& context = open.work.context (open.job);
        state.ResumeTiming();
        addHook (context, true);
        const auto added = open.job.openSongCopy();
        candidate = added.parts.size() == 2 ? added.parts[1].candidate : -1;
    }
    state.counters["candidate"] = candidate;
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_ChopHookPastElevenVocals)->Unit (benchmark::kSecond)->Iterations (1);

static void BM_AddTunedTenMinutes96k (benchmark::State& state)
{
    TempFolder files;
    const auto take = writeLong (files.folder.getChildFile ("take.wav"), 96000.0, 600, [] (double t) { return syllables (t, true); });

    const double before = peakRssMb();
    bool added = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        OpenSong open (benchSong());
        auto& context = open.work.context (open.job);
        state.ResumeTiming();
        addTuned (context, { take, false });
        added = open.job.openSongCopy().parts.size() == 2;
    }
    if (!added)
        state.SkipWithError ("the tuned vocal wasn't added");
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_AddTunedTenMinutes96k)->Unit (benchmark::kSecond)->Iterations (1);
