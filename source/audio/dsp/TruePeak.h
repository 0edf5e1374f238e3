#pragma once

#include <algorithm>
#include <cmath>

namespace sv::truepeak
{
/** Samples each estimate needs before the newest: the estimates that arrive with sample i are for
    the span between samples i - lag - 1 and i - lag. */
inline constexpr int history = 15;
inline constexpr int lag = 7;

/** No estimate exceeds the largest of its sixteen samples by more than this factor (the largest sum
    of the magnitudes of one phase's taps), so stretches quieter than ceiling / bound need none. */
inline constexpr float bound = 2.11f;

/** The peaks a player or an encoder rebuilds between samples, read as a 4x oversampling meter reads
    them: an interpolator with 16 taps a phase (a sinc in a Kaiser window, beta 5, each phase summing
    to 1) gives the values 1/4, 1/2 and 3/4 of the way from one sample to the next; it stays close
    to an ideal reconstruction nearer the top of the band than the 12-tap example of BS.1770 Annex 2.
    x holds history + n samples; out[i] is the largest magnitude of the three values between x[i + 7]
    and x[i + 8]. One sample's sums at a time, so the loop vectorises across samples. */
inline void peaksBetween (const float* x, int n, float* out) noexcept
{
    // the quarter phase; the three-quarter phase is it reversed, the half phase is symmetric
    static constexpr float quarter[16] = { -0.002818009f, 0.007127778f,  -0.014646253f, 0.026993622f,  -0.047265402f, 0.083646059f,
                                           -0.170610392f, 0.899158630f,  0.294524171f,  -0.115551872f, 0.062468670f,  -0.035829273f,
                                           0.020077073f,  -0.010403184f, 0.004647017f,  -0.001518635f };
    static constexpr float half[16] = { -0.002983625f, 0.008201506f,  -0.017529417f, 0.032998975f,  -0.058233783f, 0.102000478f,
                                        -0.196297391f, 0.631843258f,  0.631843258f,  -0.196297391f, 0.102000478f,  -0.058233783f,
                                        0.032998975f,  -0.017529417f, 0.008201506f,  -0.002983625f };
    // Folded about the middle, for half the multiplications: with s = x[k] + x[15 - k] and
    // d = x[k] - x[15 - k] (k < 8), the quarter value a and the three-quarter value c give
    // a + c = sum (quarter[k] + quarter[15 - k]) s and a - c = sum (quarter[k] - quarter[15 - k]) d,
    // so the larger of |a| and |c| is (|a + c| + |a - c|) / 2; the half phase is sum half[k] s.
    static constexpr auto folded = []
    {
        struct
        {
            float even[8], odd[8];
        } f{};
        for (int k = 0; k < 8; ++k)
        {
            f.even[k] = quarter[k] + quarter[15 - k];
            f.odd[k] = quarter[k] - quarter[15 - k];
        }
        return f;
    }();
    for (int i = 0; i < n; ++i)
    {
        const float* const span = x + i;
        float sum = 0.0f, difference = 0.0f, middle = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            const float s = span[k] + span[15 - k], d = span[k] - span[15 - k];
            sum += folded.even[k] * s;
            difference += folded.odd[k] * d;
            middle += half[k] * s;
        }
        out[i] = std::max (0.5f * (std::abs (sum) + std::abs (difference)), std::abs (middle));
    }
}
} // namespace sv::truepeak
