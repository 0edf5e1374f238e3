/*
 * Turns a frequency, a Q and, for the peak and shelf, a gain in dB into the five coefficients
 * Biquad::process runs on. Each filter design hands six double-precision values to store, which
 * divides them by the sixth's partner na0 because the recursion has no a0 term. The states are
 * left alone.
 */
#include "audio/dsp/Biquad.h"

#include <cmath>

namespace sv
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
}

void Biquad::store (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
{
    b0 = (float) (nb0 / na0);
    b1 = (float) (nb1 / na0);
    b2 = (float) (nb2 / na0);
    a1 = (float) (na1 / na0);
    a2 = (float) (na2 / na0);
}

void Biquad::setPassThrough() noexcept
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
}

void Biquad::setLowPass (double hz, double q, double sampleRate) noexcept
{
    const double w = twoPi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    store ((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

void Biquad::setHighPass (double hz, double q, double sampleRate) noexcept
{
    const double w = twoPi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    store ((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

void Biquad::setPeak (double hz, double gainDb, double q, double sampleRate) noexcept
{
    const double w = twoPi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    // A is the square root of the linear gain, because the response at hz is alpha * A over alpha
    // / A, or A * A. For 6 dB, A is about 1.41 and the peak about 2.0.
    const double A = std::pow (10.0, gainDb / 40.0);
    store (1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A);
}

void Biquad::setHighShelf (double hz, double gainDb, double q, double sampleRate) noexcept
{
    const double w = twoPi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double A = std::pow (10.0, gainDb / 40.0), k = 2.0 * std::sqrt (A) * alpha;
    // These sums give a gain of 1 at 0 Hz and A * A at half the sample rate.
    store (A * ((A + 1) + (A - 1) * cw + k), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - k),
           (A + 1) - (A - 1) * cw + k, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - k);
}
} // namespace sv
