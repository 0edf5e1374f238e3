#pragma once

// The sung line the vocal benchmarks work on: notes a scale step apart with vibrato, and a breath
// every four seconds.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace svbench
{
inline juce::AudioBuffer<float> sungLine (double seconds, double rate)
{
    static const int steps[] = { 57, 60, 64, 62, 60, 59 };
    juce::AudioBuffer<float> line (1, (int) (seconds * rate));
    auto* x = line.getWritePointer (0);
    double phase = 0.0;
    for (int i = 0; i < line.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double note = steps[(int) (t * 2.0) % 6] + 0.2 * std::sin (t * 33.0);
        phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (note - 69.0) / 12.0) / rate;
        const double breath = std::fmod (t, 4.0) < 3.7 ? 1.0 : 0.0;
        x[i] = (float) (breath * 0.3 * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
    }
    return line;
}
} // namespace svbench
