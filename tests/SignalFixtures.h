#pragma once

// Small synthetic signals for the analysis tests: sines, chords, seeded noise, drum-like clicks.

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace fixtures
{
inline double midiHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

/** Adds a sine to a buffer from sample `from` for `length` samples, with a short fade at both ends. */
inline void addSine (std::vector<float>& x, double rate, double hz, float amplitude, size_t from = 0, size_t length = SIZE_MAX)
{
    const size_t to = std::min (x.size(), length == SIZE_MAX ? x.size() : from + length);
    const size_t fade = std::min<size_t> ((size_t) (0.005 * rate), (to - from) / 2);
    for (size_t i = from; i < to; ++i)
    {
        float g = amplitude;
        if (i - from < fade)
            g *= (float) (i - from) / (float) fade;
        if (to - i <= fade)
            g *= (float) (to - i) / (float) fade;
        x[i] += g * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (i - from) / rate);
    }
}

inline std::vector<float> sine (double rate, double seconds, double hz, float amplitude = 1.0f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return x;
}

/** A chord of MIDI notes, each with a few harmonics, shifted by `cents`. */
inline std::vector<float> chord (double rate, double seconds, const std::vector<double>& notes, double cents = 0.0)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (double note : notes)
        for (int h = 1; h <= 3; ++h)
            addSine (x, rate, h * midiHz (note + cents / 100.0), 0.2f / (float) h);
    return x;
}

inline std::vector<float> noise (size_t count, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<float> x (count);
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

/** A decaying low sine burst (kick) at a time. */
inline void addKick (std::vector<float>& x, double rate, double at, float amplitude = 0.9f)
{
    const auto start = (size_t) (at * rate);
    for (size_t i = 0; i < (size_t) (0.15 * rate) && start + i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        x[start + i] += amplitude * (float) (std::exp (-t * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 80.0 * std::exp (-t * 40.0)) * t));
    }
}

/** A short burst of seeded noise (snare or hat), high-passed by differencing for hats. */
inline void addNoiseHit (std::vector<float>& x, double rate, double at, double seconds, float amplitude, bool bright, juce::int64 seed)
{
    juce::Random random (seed);
    const auto start = (size_t) (at * rate);
    float previous = 0.0f;
    for (size_t i = 0; i < (size_t) (seconds * rate) && start + i < x.size(); ++i)
    {
        const float n = 2.0f * random.nextFloat() - 1.0f;
        const float v = bright ? n - previous : n;
        previous = n;
        x[start + i] += amplitude * v * (float) std::exp (-(double) i / (seconds * rate) * 5.0);
    }
}
} // namespace fixtures
