#pragma once

// Shared building blocks of the offline analysis: the reduction to about 22 kHz, symmetric Hann
// windows and a windowed magnitude spectrum on the framework's FFT. Pure helpers, any thread.

#include <vector>

namespace sv::song::inline analysis
{
/** A sample rate the analysis can work with: positive and finite. */
bool usableRate (double sampleRate);

/** The step that brings a rate down to about 22 kHz: max(1, round(rate / 22050)); 1 for a rate <= 0. */
int decimationStep (double sampleRate);

/** Every step-th sample, without filtering: out[i] = samples[i * step], count / step values. */
std::vector<float> pickEvery (const float* samples, int count, int step);

/** The mean of each run of step samples: out[i] = mean(samples[i * step .. i * step + step - 1]). */
std::vector<float> averageDown (const float* samples, int count, int step);

/** The symmetric Hann window w[n] = 0.5 - 0.5 cos(2 pi n / (size - 1)). */
std::vector<float> hannWindow (int size);

/** A forward transform of real data of one power-of-two size (at least 4), single precision:
    X[k] = sum x[n] e^(-2 pi i k n / size). Tables are built once; not for sharing between threads. */
class RealFft
{
public:
    explicit RealFft (int order);

    int size() const noexcept { return fftSize; }

    /** Transforms size() samples; writes re[k], im[k] for k = 0 .. size() / 2. */
    void perform (const float* input, float* re, float* im);

private:
    int fftSize, half;
    std::vector<int> bitReverse;           // of the half-size complex transform
    std::vector<float> stageCos, stageSin; // per stage of span s: s / 2 twiddles, stages one after another
    std::vector<float> splitCos, splitSin; // e^(-2 pi i k / size), k = 0 .. size / 2
    std::vector<float> zr, zi;
};

/** A forward transform of one power-of-two size with its symmetric Hann window, built once and
    reused for every frame. Not for sharing between threads: each call owns its own. */
class Spectrum
{
public:
    explicit Spectrum (int order);

    int size() const noexcept { return fftSize; }

    /** Windows size() samples starting at frame and returns |X[k]| for k = 0 .. size() / 2.
        The returned array stays valid until the next call. */
    const float* magnitudes (const float* frame);

    /** The same for samples read with a stride: frame[n * stride]. */
    const float* magnitudes (const float* frame, int stride);

    /** |X[k]|^2 for k = 0 .. size() / 2, windowed as above. */
    const float* powers (const float* frame);

private:
    void transform();

    int fftSize;
    RealFft fft;
    std::vector<float> window;
    std::vector<float> frame;  // the windowed frame
    std::vector<float> re, im; // its transform; re then holds the result
};
} // namespace sv::song::analysis
