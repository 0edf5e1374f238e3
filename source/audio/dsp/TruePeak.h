#pragma once

#include <algorithm>
#include <cmath>

namespace sv::truepeak
{
namespace detail
{
    /** The largest magnitude of the three values 1/4, 1/2 and 3/4 of the way between the middle two
        of each run of `taps` samples. quarter is the quarter phase (the three-quarter phase is it
        reversed), half the symmetric half phase. Folded about the middle, for half the
        multiplications: with s = x[k] + x[taps - 1 - k] and d = x[k] - x[taps - 1 - k], the quarter
        value a and the three-quarter value c give a + c = sum (quarter[k] + quarter[taps - 1 - k]) s
        and a - c = sum (quarter[k] - quarter[taps - 1 - k]) d, so the larger of |a| and |c| is
        (|a + c| + |a - c|) / 2; the half phase is sum half[k] s. One sample's sums at a time, so the
        loop vectorises across samples. */
    template <int taps>
    inline void peaksBetween (const float (&quarter)[taps], const float (&half)[taps], const float* x, int n, float* out) noexcept
    {
        constexpr int folds = taps / 2;
        float even[folds], odd[folds], middle[folds];
        for (int k = 0; k < folds; ++k)
        {
            even[k] = quarter[k] + quarter[taps - 1 - k];
            odd[k] = quarter[k] - quarter[taps - 1 - k];
            middle[k] = half[k];
        }
        for (int i = 0; i < n; ++i)
        {
            const float* const span = x + i;
            float sum = 0.0f, difference = 0.0f, mid = 0.0f;
            for (int k = 0; k < folds; ++k)
            {
                const float s = span[k] + span[taps - 1 - k], d = span[k] - span[taps - 1 - k];
                sum += even[k] * s;
                difference += odd[k] * d;
                mid += middle[k] * s;
            }
            out[i] = std::max (0.5f * (std::abs (sum) + std::abs (difference)), std::abs (mid));
        }
    }
} // namespace detail

/** Samples each estimate needs before the newest: the estimates that arrive with sample i are for
    the span between samples i - lag - 1 and i - lag. */
inline constexpr int history = 15;
inline constexpr int lag = 7;

/** No estimate exceeds the largest of its sixteen samples by more than this factor (the largest sum
    of the magnitudes of one phase's taps), so stretches quieter than ceiling / bound need none. */
inline constexpr float bound = 2.11f;

/** The peaks a player or an encoder rebuilds between samples, read as a 4x oversampling meter reads
    them: an interpolator with 16 taps a phase (a sinc in a Kaiser window, beta 5, each phase summing
    to 1) gives the values 1/4, 1/2 and 3/4 of the way from one sample to the next; it follows an
    ideal reconstruction to about 19.5 kHz at 48 kHz and reads low above. x holds history + n
    samples; out[i] is the largest magnitude of the three values between x[i + 7] and x[i + 8]. */
inline void peaksBetween (const float* x, int n, float* out) noexcept
{
    static constexpr float quarter[16] = { -0.002818009f, 0.007127778f,  -0.014646253f, 0.026993622f,  -0.047265402f, 0.083646059f,
                                           -0.170610392f, 0.899158630f,  0.294524171f,  -0.115551872f, 0.062468670f,  -0.035829273f,
                                           0.020077073f,  -0.010403184f, 0.004647017f,  -0.001518635f };
    static constexpr float half[16] = { -0.002983625f, 0.008201506f,  -0.017529417f, 0.032998975f,  -0.058233783f, 0.102000478f,
                                        -0.196297391f, 0.631843258f,  0.631843258f,  -0.196297391f, 0.102000478f,  -0.058233783f,
                                        0.032998975f,  -0.017529417f, 0.008201506f,  -0.002983625f };
    detail::peaksBetween (quarter, half, x, n, out);
}

/** The same reading with 32 taps a phase (Kaiser beta 8): it follows an ideal reconstruction to
    about 21 kHz at 48 kHz, so bright material (hats, an air shelf) that carries energy close to
    the top of the band reads as high as a BS.1770 meter with a long resampling filter reads it.
    Twice the work of the short reading. */
namespace fine
{
    inline constexpr int history = 31;
    inline constexpr int lag = 15;
    inline constexpr float bound = 2.39f;

    /** x holds history + n samples; out[i] is the largest magnitude of the three values between
        x[i + 15] and x[i + 16]. */
    inline void peaksBetween (const float* x, int n, float* out) noexcept
    {
        static constexpr float quarter[32] = { -1.069123254e-04f, 3.062432632e-04f,  -6.850423327e-04f, 1.334387301e-03f,
                                               -2.369791345e-03f, 3.934369602e-03f,  -6.204769421e-03f, 9.403882408e-03f,
                                               -1.382859649e-02f, 1.991083648e-02f,  -2.835691611e-02f, 4.049345829e-02f,
                                               -5.926186704e-02f, 9.287243704e-02f,  -1.759974344e-01f, 8.995181954e-01f,
                                               2.976553648e-01f,  -1.229754968e-01f, 7.322948083e-02f,  -4.874182484e-02f,
                                               3.383816305e-02f,  -2.377658601e-02f, 1.662733673e-02f,  -1.144028695e-02f,
                                               7.671901638e-03f,  -4.968717652e-03f, 3.075781151e-03f,  -1.795583254e-03f,
                                               9.692796696e-04f,  -4.680608744e-04f, 1.889478018e-04f,  -5.217963571e-05f };
        static constexpr float half[32] = { -1.083036678e-04f, 3.431484093e-04f,  -8.046022613e-04f, 1.613364954e-03f,  -2.923814976e-03f,
                                            4.928025119e-03f,  -7.862785114e-03f, 1.202440296e-02f,  -1.780099012e-02f, 2.574320726e-02f,
                                            -3.672366364e-02f, 5.232242531e-02f,  -7.588762435e-02f, 1.161536882e-01f,  -2.053360785e-01f,
                                            6.343196005e-01f,  6.343196005e-01f,  -2.053360785e-01f, 1.161536882e-01f,  -7.588762435e-02f,
                                            5.232242531e-02f,  -3.672366364e-02f, 2.574320726e-02f,  -1.780099012e-02f, 1.202440296e-02f,
                                            -7.862785114e-03f, 4.928025119e-03f,  -2.923814976e-03f, 1.613364954e-03f,  -8.046022613e-04f,
                                            3.431484093e-04f,  -1.083036678e-04f };
        detail::peaksBetween (quarter, half, x, n, out);
    }
} // namespace fine
} // namespace sv::truepeak
