// Draw & sing's dropped file: a 120 s WAV of a sung-like line read, made mono and transcribed on the
// page's counted worker, until its notes land on the page (target under 3 s, off the message thread).

#include "DrawSingBenchRig.h"
#include "song/files/WavFileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** Two minutes of half-second tones climbing and falling through a C major scale, 48 kHz stereo. */
juce::File writeLongMelody()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drawsing-drop-bench.wav");
    constexpr double rate = 48000.0;
    constexpr int seconds = 120;
    const int steps[] = { 0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2 };
    juce::AudioBuffer<float> block (2, (int) rate / 2);
    sv::song::files::WavFileWriter writer (file, rate, 2, 24);
    double phase = 0.0;
    for (int note = 0; note < seconds * 2; ++note)
    {
        const double hz = 261.63 * std::pow (2.0, steps[note % 14] / 12.0);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            const float v = 0.4f * (float) std::sin (phase);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        writer.write (block.getArrayOfReadPointers(), block.getNumSamples());
    }
    writer.finish();
    return file;
}

void BM_DrawSingDrop120s (benchmark::State& state)
{
    const auto file = writeLongMelody();
    svbench::DrawSingBenchRig rig;
    rig.page.notes.clear();
    for (auto _ : state)
    {
        rig.page.filesDropped ({ file.getFullPathName() }, 0, 0);
        while (rig.page.status.startsWith ("Listening"))
            sv::plugin::HeadlessHost::pumpMessages (1);
    }
    state.counters["notes"] = (double) rig.page.notes.size();
    file.deleteFile();
}
BENCHMARK (BM_DrawSingDrop120s)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
