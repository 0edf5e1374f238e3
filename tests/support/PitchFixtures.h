/*
 * Makes mono float signals sample by sample, and tone is the oscillator behind the pitched ones:
 * steady and vibrato only hand it a pitch function. Signals made at the same rate can be joined
 * end to end with append, then copied into an audio buffer by buffer.
 */
#pragma once

// Synthetic fixtures for the pitch, transcription, hit and vocal tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace fixtures
{
inline double hzOf (double midi)
{
    // Note 69 gives 440 Hz and each 12 semitones double it, so 81 gives 880 Hz; fractions are
    // allowed, as vibrato needs.
    return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
}

/** A tone whose MIDI pitch follows pitchAt(seconds); `harmonics` partials falling off as 1/h. */
inline std::vector<float> tone (double seconds, double rate, std::function<double (double)> pitchAt, int harmonics = 1, float level = 0.5f)
{
    std::vector<float> out ((size_t) std::lround (seconds * rate));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        double v = 0.0, norm = 0.0;
        for (int h = 1; h <= harmonics; ++h)
        {
            v += std::sin (phase * h) / h;
            norm += 1.0 / h;
        }
        // Dividing by the sum of the 1/h weights keeps the peak within level: three harmonics give
        // 1 + 1/2 + 1/3 = 1.83. It needs harmonics of at least 1.
        out[i] = (float) (level * v / norm);
        // Adding up each sample's step keeps the wave continuous while the pitch moves.
        phase += juce::MathConstants<double>::twoPi * hzOf (pitchAt ((double) i / rate)) / rate;
        // Wrapping by whole turns leaves every harmonic's sine unchanged.
        phase = std::fmod (phase, juce::MathConstants<double>::twoPi * 1024.0);
    }
    return out;
}

inline std::vector<float> steady (double midi, double seconds, double rate, int harmonics = 1, float level = 0.5f)
{
    return tone (
        seconds, rate, [midi] (double) { return midi; }, harmonics, level);
}

/** Vibrato of +-depth semitones at `hz` around midi. */
inline std::vector<float> vibrato (double midi, double depth, double hz, double seconds, double rate)
{
    return tone (seconds, rate, [=] (double t) { return midi + depth * std::sin (juce::MathConstants<double>::twoPi * hz * t); });
}

inline std::vector<float> silence (double seconds, double rate)
{
    return std::vector<float> ((size_t) std::lround (seconds * rate), 0.0f);
}

inline std::vector<float> noise (double seconds, double rate, float level, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t) std::lround (seconds * rate));
    for (auto& v : out)
        v = level * (random.nextFloat() * 2.0f - 1.0f);
    return out;
}

inline void append (std::vector<float>& a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
}

inline juce::AudioBuffer<float> buffer (const std::vector<float>& mono, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, (int) mono.size());
    for (int c = 0; c < channels; ++c)
        b.copyFrom (c, 0, mono.data(), (int) mono.size());
    return b;
}
} // namespace fixtures
