/*
 * Reduces sample rates by whole steps and turns windowed frames into magnitude or power spectra. A
 * Spectrum multiplies a frame by its window, has RealFft transform it through a complex transform
 * of half the size, and leaves the result in its own re array. The tables and work buffers are
 * built in the constructors and reused, so frames need no allocation, but each call overwrites the
 * result of the one before.
 */
#include "song/analysis/Spectrum.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace sv::song::inline analysis
{
bool usableRate (double sampleRate)
{
    // NaN fails the first test; the second is there for infinity.
    return sampleRate > 0.0 && std::isfinite (sampleRate);
}

int decimationStep (double sampleRate)
{
    if (!usableRate (sampleRate))
        return 1;
    // 48000 gives 2.18, so 2; 96000 gives 4; 8000 rounds to 0 and is raised to 1. The cap is
    // applied before rounding so that the result fits an int.
    return std::max (1, (int) std::lround (std::min (sampleRate / 22050.0, 1.0e6)));
}

std::vector<float> pickEvery (const float* samples, int count, int step)
{
    // An incomplete last step is dropped: 10 samples at step 3 give 3 values, from indices 0, 3
    // and 6.
    std::vector<float> out ((size_t) std::max (0, count / std::max (1, step)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = samples[i * (size_t) step];
    return out;
}

std::vector<float> averageDown (const float* samples, int count, int step)
{
    step = std::max (1, step);
    std::vector<float> out ((size_t) std::max (0, count / step));
    if (step == 1)
    {
        std::copy (samples, samples + out.size(), out.begin());
        return out;
    }
    const float scale = 1.0f / (float) step;
    // Only whole runs are averaged, so the inner loop never reads past count.
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float* run = samples + i * (size_t) step;
        float sum = 0.0f;
        for (int j = 0; j < step; ++j)
            sum += run[j];
        out[i] = sum * scale;
    }
    return out;
}

std::vector<float> hannWindow (int size)
{
    std::vector<float> w ((size_t) std::max (0, size));
    // The formula would divide by zero for a single point. Size 5 gives 0, 0.5, 1, 0.5, 0.
    if (size == 1)
        w[0] = 1.0f;
    for (int n = 0; size > 1 && n < size; ++n)
        w[(size_t) n] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (size - 1)));
    return w;
}

RealFft::RealFft (int order) : fftSize (1 << order), half (1 << (order - 1))
{
    jassert (order >= 2);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const int bits = order - 1;
    bitReverse.resize ((size_t) half);
    // Mirrors the order - 1 bits of each index: with half = 8, index 3 (011) maps to 6 (110).
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse[(size_t) i] = r;
    }
    // Stages lie end to end with 1, 2, 4 and so on entries, half - 1 in total. perform walks them
    // in this same order.
    for (int span = 2; span <= half; span *= 2)
        for (int j = 0; j < span / 2; ++j)
        {
            stageCos.push_back ((float) std::cos (twoPi * j / span));
            stageSin.push_back ((float) -std::sin (twoPi * j / span));
        }
    for (int k = 0; k <= half; ++k)
    {
        splitCos.push_back ((float) std::cos (twoPi * k / fftSize));
        splitSin.push_back ((float) -std::sin (twoPi * k / fftSize));
    }
    zr.resize ((size_t) half);
    zi.resize ((size_t) half);
}

void RealFft::perform (const float* x, float* re, float* im)
{
    // Even samples as the real part, odd ones as the imaginary part of a half-size complex signal.
    for (int n = 0; n < half; ++n)
    {
        // Storing in bit-reversed order lets the butterflies below work in place and end in
        // natural order.
        const auto r = (size_t) bitReverse[(size_t) n];
        zr[r] = x[2 * n];
        zi[r] = x[2 * n + 1];
    }

    float* const ar = zr.data();
    float* const ai = zi.data();
    // The twiddle of this stage is 1, so it needs no multiplication.
    for (int n = 0; n + 1 < half; n += 2)
    {
        const float tr = ar[n + 1], ti = ai[n + 1];
        ar[n + 1] = ar[n] - tr;
        ai[n + 1] = ai[n] - ti;
        ar[n] += tr;
        ai[n] += ti;
    }
    const float* wc = stageCos.data() + 1; // the span-2 stage above used its single unit twiddle
    const float* ws = stageSin.data() + 1;
    for (int span = 4; span <= half; span *= 2)
    {
        const int h = span / 2;
        for (int start = 0; start < half; start += span)
        {
            float* lr = ar + start;
            float* li = ai + start;
            float* ur = lr + h;
            float* ui = li + h;
            for (int j = 0; j < h; ++j)
            {
                const float tr = ur[j] * wc[j] - ui[j] * ws[j];
                const float ti = ur[j] * ws[j] + ui[j] * wc[j];
                ur[j] = lr[j] - tr;
                ui[j] = li[j] - ti;
                lr[j] += tr;
                li[j] += ti;
            }
        }
        // Steps past the h twiddles just used to the start of the next stage.
        wc += h;
        ws += h;
    }

    // Split the half-size transform into the spectrum of the real signal.
    re[0] = ar[0] + ai[0];
    im[0] = 0.0f;
    // Z[0] holds the sum of the even samples and the sum of the odd ones; their difference is the
    // top bin. For 1, 2, 3, 4 that is 4 - 6 = -2.
    re[half] = ar[0] - ai[0];
    im[half] = 0.0f;
    // Bins 0 and half are handled above because ar[half - k] would lie outside the array at k = 0.
    for (int k = 1; k < half; ++k)
    {
        const float akr = ar[k], aki = ai[k];
        const float bkr = ar[half - k], bki = -ai[half - k]; // conj Z[half - k]
        const float er = 0.5f * (akr + bkr), ei = 0.5f * (aki + bki);
        // (A - B) / 2i
        const float orr = 0.5f * (aki - bki), oi = -0.5f * (akr - bkr);
        // The even samples' spectrum plus the odd samples' one turned by the split twiddle. For 1,
        // 2, 3, 4 at k = 1, E = -2, O = -2 and the twiddle is -i, giving -2 + 2i.
        re[k] = er + splitCos[(size_t) k] * orr - splitSin[(size_t) k] * oi;
        im[k] = ei + splitCos[(size_t) k] * oi + splitSin[(size_t) k] * orr;
    }
}

Spectrum::Spectrum (int order)
    : fftSize (1 << order), fft (order), window (hannWindow (1 << order)), frame ((size_t) (1 << order)),
      re ((size_t) (1 << order) / 2 + 1), im ((size_t) (1 << order) / 2 + 1)
{
}

const float* Spectrum::magnitudes (const float* samples)
{
    return magnitudes (samples, 1);
}

const float* Spectrum::magnitudes (const float* samples, int stride)
{
    // The last sample read is at (fftSize - 1) * stride, so the caller must have that many
    // available.
    for (int n = 0; n < fftSize; ++n)
        frame[(size_t) n] = samples[(size_t) n * (size_t) stride] * window[(size_t) n];
    transform();
    // transform leaves squared magnitudes in re, so the root is taken in place.
    for (auto& v : re)
        v = std::sqrt (v);
    return re.data();
}

const float* Spectrum::powers (const float* samples)
{
    for (int n = 0; n < fftSize; ++n)
        frame[(size_t) n] = samples[n] * window[(size_t) n];
    transform();
    // The same array that magnitudes returns, so a call to either replaces the other's result.
    return re.data();
}

void Spectrum::transform()
{
    fft.perform (frame.data(), re.data(), im.data());
    // Each bin is overwritten only after both of its parts are read; im keeps the imaginary parts.
    for (size_t k = 0; k < re.size(); ++k)
        re[k] = re[k] * re[k] + im[k] * im[k];
}
} // namespace sv::song::analysis
