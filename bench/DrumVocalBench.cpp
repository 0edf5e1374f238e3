// The tuning edit on a ten-minute vocal: read, tune and write, as the edit does it. Peak memory is
// reported as the growth of the process's peak resident size (run this benchmark alone to read it).

#include "BenchFolder.h"
#include "song/edits/VocalEdits.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 600;

/** A ten-minute sung line, written a second at a time so that making it costs no memory. */
juce::File tenMinuteVocal (const juce::File& folder)
{
    const auto file = folder.getChildFile ("vocal.wav");
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    stream.release();
    juce::AudioBuffer<float> second (1, (int) rate);
    double phase = 0.0;
    for (int s = 0; s < seconds; ++s)
    {
        for (int i = 0; i < second.getNumSamples(); ++i)
        {
            const double t = s + i / rate;
            const double note = 57.0 + 2.0 * std::floor (std::fmod (t, 8.0) / 2.0) + 0.3 * std::sin (t * 5.0); // a sharp, wobbly line
            const double hz = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * hz / rate, juce::MathConstants<double>::twoPi);
            const double syllable = std::fmod (t, 0.5) < 0.4 ? 1.0 : 0.0;
            second.setSample (0, i,
                              (float) (0.3 * syllable * (std::sin (phase) + 0.4 * std::sin (2.0 * phase) + 0.2 * std::sin (3.0 * phase))));
        }
        writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }
    return file;
}
} // namespace

static void BM_TuneTenMinuteVocal (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    folder.createDirectory();
    sv::song::VocalTune tune;
    tune.source = tenMinuteVocal (folder).getFullPathName();
    tune.key = 2;
    tune.scale = 1;

    const double before = peakRssMb();
    int number = 0;
    double distance = 0.0;
    for (auto _ : state)
    {
        const auto tuned = sv::song::tuneVocal (tune, folder.getChildFile ("vocals"), [&] { return ++number; });
        if (tuned.outcome != sv::song::TunedVocal::Outcome::written)
            state.SkipWithError ("the tuned vocal wasn't written");
        distance = tuned.meanDistance;
    }
    state.counters["peakGrowthMB"] = peakRssMb() - before;
    state.counters["offByCents"] = distance * 100.0;
    folder.deleteRecursively();
}
BENCHMARK (BM_TuneTenMinuteVocal)->Unit (benchmark::kSecond)->Iterations (1);
