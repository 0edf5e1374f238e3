/*
 * Times the stages of the sample library: parsing names, saving and loading the index, listening
 * to one loop and scanning folders. syntheticPaths() supplies the names for all but the listening
 * benchmark, which writes its own WAV. For the index benchmarks the paths are parsed into entries
 * without creating the files, while the scan creates them under a temporary root. Fixed random
 * seeds give each run the same input, so results can be compared over time.
 */
#include "song/library/Library.h"
#include "song/library/LibraryScan.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace sv::song;

namespace
{
// Names shaped like real packs: folders, kinds, tempos, keys, numbering.
std::vector<juce::File> syntheticPaths (const juce::File& root, int count)
{
    static const char* packs[] = { "packs/Lofi Dreams", "sounds/Trap Essentials", "Deep House Kit", "WAVS/Samples/packs/Boom/Vol 2" };
    static const char* folders[] = {
        "Drums/Kicks", "Drums/Snares", "Hats", "Loops/Keys", "Loops/Drums", "One Shots", "FX", "Melodic Loops"
    };
    static const char* words[] = { "Kick", "Snare", "Clap", "Open Hat", "Keys Loop", "Guitar Chops", "Riser", "Sub Drop", "Pad", "Stab" };
    static const char* keys[] = { "Am", "C#m", "Fsharp", "bb", "", "E_minor", "Gmaj" };
    // The order of the draws below decides every path, so adding or moving one changes the whole
    // data set and makes older timings hard to compare.
    juce::Random rng (3);
    std::vector<juce::File> out;
    out.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        juce::String name;
        // Tempos run from 60 to 200, and half the names carry the bpm mark, as in
        // Kick_90bpm_Am_17.wav. The index i keeps names unique. Each nextInt bound is the length
        // of its array: 10 words, 7 keys, 4 packs, 8 folders. A bound too large would read past
        // the end, and one too small would leave entries unused.
        name << words[rng.nextInt (10)] << "_" << (60 + rng.nextInt (141)) << (rng.nextBool() ? "bpm_" : "_") << keys[rng.nextInt (7)]
             << "_" << i << ".wav";
        out.push_back (root.getChildFile (packs[rng.nextInt (4)]).getChildFile (folders[rng.nextInt (8)]).getChildFile (name));
    }
    return out;
}
} // namespace

static void BM_LibraryParse (benchmark::State& state)
{
    const juce::File root ("/Users/someone/Music/Samples");
    auto paths = syntheticPaths (root, (int) state.range (0));
    for (auto _ : state)
    {
        int loops = 0;
        // Adding up a result from every parse keeps the compiler from dropping the calls.
        for (auto& f : paths)
            loops += Library::parse (f, root).kind == SampleKind::loop ? 1 : 0;
        benchmark::DoNotOptimize (loops);
    }
    // Shows the speed as names per second: each iteration parses range (0) of them.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_LibraryParse)->Arg (100000)->Unit (benchmark::kMillisecond);

static Library syntheticLibrary (int count)
{
    const juce::File root ("/Users/someone/Music/Samples");
    Library lib;
    for (auto& f : syntheticPaths (root, count))
        lib.entries.push_back (Library::parse (f, root));
    return lib;
}

static void BM_LibraryIndexSave (benchmark::State& state)
{
    auto lib = syntheticLibrary ((int) state.range (0));
    // createTempFile only picks an unused name, so the first save creates the file and later ones
    // replace it.
    auto file = juce::File::createTempFile ("library-v6.json");
    for (auto _ : state)
        benchmark::DoNotOptimize (lib.save (file));
    file.deleteFile();
}
BENCHMARK (BM_LibraryIndexSave)->Arg (100000)->Unit (benchmark::kMillisecond);

static void BM_LibraryIndexLoad (benchmark::State& state)
{
    auto lib = syntheticLibrary ((int) state.range (0));
    auto file = juce::File::createTempFile ("library-v6.json");
    lib.save (file);
    for (auto _ : state)
    {
        // back is destroyed at the end of each iteration, so the time includes freeing the entries
        // as well as reading them.
        auto back = Library::load (file);
        benchmark::DoNotOptimize (back.entries.size());
    }
    file.deleteFile();
}
BENCHMARK (BM_LibraryIndexLoad)->Arg (100000)->Unit (benchmark::kMillisecond);

static void BM_LibraryHear30s (benchmark::State& state)
{
    const double rate = 44100;
    juce::AudioBuffer<float> audio (2, (int) (30 * rate));
    juce::Random rng (5);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Starts a noise burst every half second, 60 in the 30 s. With a decay constant of 10 ms a
        // burst is below 1% of its level after 50 ms, so the rest is nearly silent.
        const double t = std::fmod (i / rate, 0.5);
        const float v = (rng.nextFloat() * 2 - 1) * 0.8f * (float) std::exp (-t / 0.01);
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    auto dir = juce::File::createTempFile ("hear");
    dir.createDirectory();
    auto file = dir.getChildFile ("loop.wav");
    {
        juce::WavAudioFormat wav;
        // The writer owns the stream; leaving this scope destroys both, which completes the WAV
        // header and closes the file before it is read.
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        w->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    for (auto _ : state)
    {
        // A new entry each time, so no iteration sees what an earlier one filled in.
        LibraryEntry e;
        benchmark::DoNotOptimize (Library::hear (file, dir, e));
    }
    dir.deleteRecursively();
}
BENCHMARK (BM_LibraryHear30s)->Unit (benchmark::kMillisecond);

// Walking real folders: 10,000 empty files under generated pack and folder names.
static void BM_LibraryScanFolders (benchmark::State& state)
{
    auto root = juce::File::createTempFile ("scan");
    // The temporary name doesn't exist yet, so it can become the root folder. The tree is built
    // before the loop, and each iteration walks the same files.
    root.createDirectory();
    for (auto& f : syntheticPaths (root, (int) state.range (0)))
    {
        f.getParentDirectory().createDirectory();
        f.create();
    }
    for (auto _ : state)
    {
        auto lib = scanLibrary ({ root });
        benchmark::DoNotOptimize (lib.entries.size());
    }
    root.deleteRecursively();
}
BENCHMARK (BM_LibraryScanFolders)->Arg (10000)->Unit (benchmark::kMillisecond);
