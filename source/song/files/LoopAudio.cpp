#include "song/files/LoopAudio.h"

#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace sv::song::inline files
{
juce::AudioBuffer<float> loadAudio (const juce::String& path, double sampleRate, double lengthFactor, double longestSeconds)
{
    if (!(sampleRate > 0.0) || !(lengthFactor > 0.0) || !(longestSeconds > 0.0) || path.isEmpty())
        return {};

    const auto read = audioin::read (juce::File (path), audioin::Layout::stereo, longestSeconds);
    const auto& source = read.buffer;
    const int n = source.getNumSamples();
    if (n < 1)
        return {};
    const double fileRate = read.sampleRate;

    const double step = fileRate / sampleRate / lengthFactor;
    const double outFrames = (n - 1) / step;
    if (!std::isfinite (outFrames) || outFrames >= (double) std::numeric_limits<int>::max())
        return {};

    const int length = std::max (1, (int) outFrames);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    if (n == 1)
        return out; // a single frame has no partner to interpolate with

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = source.getReadPointer (ch);
        float* y = out.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            const double p = i * step;
            const int k = std::min ((int) p, n - 1);
            const int next = std::min (k + 1, n - 1);
            y[i] = (float) (x[k] + (x[next] - x[k]) * (p - k));
        }
    }
    return out;
}

AudioFileInfo readAudioInfo (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    return audioin::info (juce::File (path));
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || !(sampleRate > 0.0))
        return false;
    // Straight to the temporary file: no encoded copy of the whole buffer in memory.
    return replaceFileAtomically (file,
                                  [&] (const juce::File& temporary)
                                  {
                                      WavFileWriter writer (temporary, sampleRate, buffer.getNumChannels(), bitsPerSample);
                                      return writer.write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()) && writer.finish();
                                  });
}

void blockSubsonic (juce::AudioBuffer<float>& buffer, double sampleRate, bool looped)
{
    constexpr double cornerHz = 10.0;
    const int n = buffer.getNumSamples();
    if (!(sampleRate > 4.0 * cornerHz) || n < 1)
        return;

    // bilinear Butterworth in double precision: a 10 Hz corner needs more than float coefficients
    const double k = std::tan (juce::MathConstants<double>::pi * cornerHz / sampleRate);
    const double q = juce::MathConstants<double>::sqrt2 / 2.0;
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
    // A loop plays after its own end: the filter first runs over the loop's last half second (the
    // whole loop again while that is shorter), so its start joins its end without the filter's
    // settling step. 0.5 s is some twenty of the filter's time constants.
    const int warmUp = looped ? (int) (0.5 * sampleRate) : 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        double z1 = 0.0, z2 = 0.0;
        auto run = [&] (double in)
        {
            const double out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            return out;
        };
        for (int i = (n - warmUp % n) % n, left = warmUp; left > 0; --left, i = i + 1 == n ? 0 : i + 1)
            run (x[i]);
        for (int i = 0; i < n; ++i)
            x[i] = (float) run (x[i]);
    }
}

void fadeInStart (juce::AudioBuffer<float>& buffer, int samples)
{
    const int n = std::min (samples, buffer.getNumSamples());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            x[i] *= (float) i / (float) n;
    }
}

void reverse (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        std::reverse (x, x + buffer.getNumSamples());
    }
}

juce::AudioBuffer<float> resampleToLength (const juce::AudioBuffer<float>& input, int length)
{
    juce::AudioBuffer<float> out (2, std::max (0, length));
    out.clear();
    const int n = input.getNumSamples();
    if (length < 1 || n < 1 || input.getNumChannels() < 1)
        return out;

    // read as one period of a loop, so that tiles of the result join the way the input's tiles do
    const double step = (double) n / (double) length;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = channelOrLast (input, ch);
        float* y = out.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            const double p = i * step;
            const int k = std::min ((int) p, n - 1);
            const int next = (k + 1) % n;
            y[i] = (float) (x[k] + (x[next] - x[k]) * (p - k));
        }
    }
    return out;
}
} // namespace sv::song::files
