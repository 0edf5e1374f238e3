/*
 * Turns a cutoff and a resonance into biquad coefficients by the bilinear transform, scaled by m
 * so that the leading feedback term is 1 and need not be stored.
 */
#include "audio/grains/GrainFilter.h"

namespace sv::grains
{
namespace
{
    double limitCutoff (double cutoff, double lowest, double sampleRate)
    {
        // Negated so that a NaN cutoff also ends up at the lowest.
        if (!(cutoff >= lowest))
            return lowest;
        // Below half the rate the tangent stays finite and positive; at 48 kHz the ceiling is
        // 21600 Hz.
        return juce::jmin (cutoff, 0.45 * sampleRate);
    }

    // A negative resonance would put the poles outside the unit circle; it is used as 0.
    double qFor (double resonance)
    {
        return 0.707 + 6.0 * (resonance > 0.0 ? resonance : 0.0);
    }
} // namespace

BiquadCoefficients designHighPass (double cutoff, double resonance, double sampleRate)
{
    auto fc = limitCutoff (cutoff, 20.0, sampleRate);
    auto q = qFor (resonance);
    auto k = std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
    auto m = 1.0 / (1.0 + k / q + k * k);
    return { (float) m, (float) (-2.0 * m), (float) m, (float) (2.0 * m * (k * k - 1.0)), (float) (m * (1.0 - k / q + k * k)) };
}

BiquadCoefficients designLowPass (double cutoff, double resonance, double sampleRate)
{
    auto fc = limitCutoff (cutoff, 40.0, sampleRate);
    auto q = qFor (resonance);
    // The reciprocal of the high-pass k, hence 1 - k * k in a1 instead of k * k - 1.
    auto k = 1.0 / std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
    auto m = 1.0 / (1.0 + k / q + k * k);
    return { (float) m, (float) (2.0 * m), (float) m, (float) (2.0 * m * (1.0 - k * k)), (float) (m * (1.0 - k / q + k * k)) };
}
} // namespace sv::grains
