/*
 * Lowers a signal's sample rate and takes Hann-windowed spectra of single frames. Magnitudes and
 * powers both window the frame into one work buffer, transform it there and return a pointer into
 * it. The next call on the same object therefore overwrites the last result, and two threads can't
 * share one object.
 */
#include "song/Spectrum.h"

#include <cmath>

namespace sv::song
{
int decimationStep (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 1;
    // Rounds to the nearest whole step towards 22.05 kHz: 48000 gives 2.18, so 2, and 96000 gives
    // 4.35, so 4.
    return std::max (1, (int) std::lround (sampleRate / 22050.0));
}

std::vector<float> pickEvery (const float* samples, int count, int step)
{
    std::vector<float> out ((size_t) std::max (0, count / std::max (1, step)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = samples[i * (size_t) step];
    return out;
}

std::vector<float> averageDown (const float* samples, int count, int step)
{
    step = std::max (1, step);
    // A tail shorter than one step is dropped: 10 samples at step 4 give 2 values.
    std::vector<float> out ((size_t) std::max (0, count / step));
    if (step == 1)
    {
        std::copy (samples, samples + out.size(), out.begin());
        return out;
    }
    const float scale = 1.0f / (float) step;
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
    // A single point would divide by zero in the formula below.
    if (size == 1)
        w[0] = 1.0f;
    for (int n = 0; size > 1 && n < size; ++n)
        w[(size_t) n] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (size - 1)));
    return w;
}

Spectrum::Spectrum (int order)
    : fftSize (1 << order),
      fft (order),
      window (hannWindow (1 << order)),
      buffer ((size_t) (2 << order), 0.0f)
{
}

const float* Spectrum::magnitudes (const float* frame)
{
    return magnitudes (frame, 1);
}

const float* Spectrum::magnitudes (const float* frame, int stride)
{
    for (int n = 0; n < fftSize; ++n)
        buffer[(size_t) n] = frame[(size_t) n * (size_t) stride] * window[(size_t) n];
    transform();
    for (int k = 0; k <= fftSize / 2; ++k)
        buffer[(size_t) k] = std::sqrt (buffer[(size_t) k]);
    return buffer.data();
}

const float* Spectrum::powers (const float* frame)
{
    for (int n = 0; n < fftSize; ++n)
        buffer[(size_t) n] = frame[n] * window[(size_t) n];
    transform();
    return buffer.data();
}

// Real transform in place, then the squared magnitudes packed into the first size / 2 + 1 slots.
void Spectrum::transform()
{
    std::fill (buffer.begin() + fftSize, buffer.end(), 0.0f);
    fft.performRealOnlyForwardTransform (buffer.data(), true);
    // Packing upwards in place is safe: slot k is written after slots 2k and 2k + 1 are read, and
    // later bins read only higher slots.
    for (int k = 0; k <= fftSize / 2; ++k)
    {
        const float re = buffer[(size_t) (2 * k)];
        const float im = buffer[(size_t) (2 * k + 1)];
        buffer[(size_t) k] = re * re + im * im;
    }
}
} // namespace sv::song
