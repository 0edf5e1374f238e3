// Waveform envelopes: reading a 3-minute stereo stem (about 72,000 points a list), and the cached
// look-up the studio's paint makes for every visible clip 30 times a second.

#include "BenchFolder.h"
#include "song/analysis/EnvelopeCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
struct Stem
{
    // Must stay above `file`, whose initialiser uses this folder; members are built in the order
    // they are declared.
    TempFolder temp;
    juce::File file = temp.folder.getChildFile ("stem.wav");

    Stem()
    {
        const int frames = 180 * 48000;
        juce::AudioBuffer<float> audio (2, frames);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
        juce::WavAudioFormat wav;
        // The writer takes over the raw stream. It is destroyed at the end of the constructor,
        // which completes and closes the file before anyone reads it.
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        w->writeFromAudioSampleBuffer (audio, 0, frames);
    }
};

Stem& stem()
{
    // Made on the first call and shared by both benchmarks, so the noise is written only once; its
    // folder is removed at program exit.
    static Stem s;
    return s;
}

void BM_EnvelopeOfAThreeMinuteStereoStem (benchmark::State& state)
{
    const auto file = stem().file;
    size_t points = 0;
    for (auto _ : state)
    {
        auto env = sv::song::readEnvelope (file);
        points = env.peak.size();
        benchmark::DoNotOptimize (env);
    }
    state.counters["points"] = (double) points;
}
BENCHMARK (BM_EnvelopeOfAThreeMinuteStereoStem)->Unit (benchmark::kMillisecond);

// 16 tracks of 8 clips each, every one already read: what one paint asks of the cache.
void BM_CachedEnvelopesForOnePaint (benchmark::State& state)
{
    TempFolder temp;
    std::vector<juce::File> files;
    for (int i = 0; i < 16; ++i)
    {
        files.push_back (temp.folder.getChildFile ("track " + juce::String (i) + ".wav"));
        // Sixteen copies give the cache sixteen different paths. Each holds about 52 MB of 24-bit
        // stereo, so this needs some 830 MB of temporary disk space.
        stem().file.copyFileTo (files.back());
    }
    auto cache = std::make_shared<sv::song::EnvelopeCache>();
    // Runs the work on the calling thread before returning, so a read passed to it is finished
    // when the warm-up loop below ends and can't run on into the timing.
    const auto runNow = [] (std::function<void()> work)
    {
        work();
        return true;
    };
    for (const auto& f : files)
        cache->envelopeOf (f, runNow, {});
    for (auto _ : state)
        for (int clip = 0; clip < 8; ++clip)
            for (const auto& f : files)
                benchmark::DoNotOptimize (cache->envelopeOf (f, runNow, {}));
    // Look-ups in one pass: divide the reported time by 128 for the cost of one.
    state.counters["lookups"] = 16 * 8;
}
BENCHMARK (BM_CachedEnvelopesForOnePaint)->Unit (benchmark::kMicrosecond);
} // namespace
