#pragma once

// One biquad section of the granular synth's filter stage: cookbook high-pass or low-pass,
// designed in double, run in single precision in transposed direct form II.

#include <juce_core/juce_core.h>

#include <cmath>

namespace sv::grains
{
struct BiquadSection
{
    juce::SpinLock lock; // held only to store coefficients or to clear the state; never contended
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    /** Runs one sample through the section. Audio thread. */
    inline float process (float v) noexcept
    {
        auto o = b0 * v + z1;
        if (std::abs (o) <= 1.0e-8f) // keeps the tail from sinking into denormals
            o = 0.0f;
        z1 = b1 * v - a1 * o + z2;
        z2 = b2 * v - a2 * o;
        return o;
    }
};

struct BiquadCoefficients
{
    float b0, b1, b2, a1, a2;
};

/** Cookbook high-pass at cutoff Hz (at least 20, at most 0.45 of the rate), Q = 0.707 + 6 x resonance. Any thread. */
BiquadCoefficients designHighPass (double cutoff, double resonance, double sampleRate);

/** Cookbook low-pass at cutoff Hz (at least 40, at most 0.45 of the rate), Q = 0.707 + 6 x resonance. Any thread. */
BiquadCoefficients designLowPass (double cutoff, double resonance, double sampleRate);
} // namespace sv::grains
