// What the audio opener's container checks cost on a library of 10,000 short files: opening each
// through the checks, opening each with the framework's reader alone, and listening to each as a
// scan does (the checks' share of the scan is the first two's difference over the third).

#include "base/AudioIn.h"
#include "song/library/Library.h"

#include <benchmark/benchmark.h>

namespace
{
struct SmallLibrary
{
    static constexpr int files = 10000;
    juce::File root = juce::File::createTempFile ("open-bench");
    std::vector<juce::File> paths;

    SmallLibrary()
    {
        root.createDirectory();
        juce::AudioBuffer<float> audio (2, 4410); // 0.1 s
        juce::Random random (9);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
        juce::WavAudioFormat wav;
        for (int i = 0; i < files; ++i)
        {
            auto file = root.getChildFile ("pack " + juce::String (i / 100)).getChildFile ("Loop_" + juce::String (i) + "_120bpm.wav");
            file.getParentDirectory().createDirectory();
            std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
            w->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            paths.push_back (file);
        }
    }

    ~SmallLibrary() { root.deleteRecursively(); }
};

SmallLibrary& library()
{
    static SmallLibrary made;
    return made;
}
} // namespace

static void BM_Open10kChecked (benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
        for (auto& f : lib.paths)
            benchmark::DoNotOptimize (sv::audioin::open (f));
}
BENCHMARK (BM_Open10kChecked)->Unit (benchmark::kMillisecond);

static void BM_Open10kFrameworkOnly (benchmark::State& state)
{
    auto& lib = library();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto _ : state)
        for (auto& f : lib.paths)
            benchmark::DoNotOptimize (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f)));
}
BENCHMARK (BM_Open10kFrameworkOnly)->Unit (benchmark::kMillisecond);

static void BM_ListenScan10k (benchmark::State& state)
{
    auto& lib = library();
    const auto ears = sv::song::Library::programEars();
    for (auto _ : state)
        for (auto& f : lib.paths)
        {
            sv::song::LibraryEntry entry;
            benchmark::DoNotOptimize (sv::song::Library::hear (f, lib.root, entry, ears));
        }
}
BENCHMARK (BM_ListenScan10k)->Unit (benchmark::kMillisecond)->Iterations (1);
