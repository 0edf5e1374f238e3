#pragma once

// Small audio fixtures shared by the rendering tests: tones, clicks, WAV files in a temp folder
// and simple measurements.

#include "support/TestLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace sv::test
{
inline juce::AudioBuffer<float> sine (double hz, double rate, int length, int channels = 2, float level = 0.5f)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

/** Short decaying noise bursts at the given sample positions, seeded. */
inline juce::AudioBuffer<float> clicks (const std::vector<int>& at, int length, int burst = 600)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    juce::Random random (7);
    for (const int p : at)
        for (int i = 0; i < burst && p + i < length; ++i)
        {
            const float v = (random.nextFloat() * 2.0f - 1.0f) * 0.8f * std::exp (-i / (burst / 5.0f));
            b.setSample (0, p + i, v);
            b.setSample (1, p + i, v);
        }
    return b;
}

/** Frequency of channel `ch` over [from, to) by counting upward zero crossings, interpolated. */
inline double zeroCrossingHz (const juce::AudioBuffer<float>& b, double rate, int from, int to, int ch = 0)
{
    const float* x = b.getReadPointer (ch);
    double first = -1, last = -1;
    int count = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = i - 1 + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? count * rate / (last - first) : 0.0;
}

/** The strongest frequency of channel `ch` over [from, to) between lowHz and highHz, by a
    Hann-windowed DFT scan refined around the best bin (slow but plain; for test lengths). */
inline double spectralPeakHz (const juce::AudioBuffer<float>& b, double rate, int from, int to, double lowHz, double highHz, int ch = 0)
{
    const int n = to - from;
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = b.getSample (ch, from + i) * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n));
    auto power = [&] (double hz)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            re += x[(size_t) i] * std::cos (w * i);
            im += x[(size_t) i] * std::sin (w * i);
        }
        return re * re + im * im;
    };
    double best = lowHz, bestPower = -1;
    for (double step : { 1.0, 0.05 })
    {
        const double lo = step == 1.0 ? lowHz : best - 1.0;
        const double hi = step == 1.0 ? highHz : best + 1.0;
        for (double hz = lo; hz <= hi; hz += step)
            if (const double p = power (hz); p > bestPower)
            {
                bestPower = p;
                best = hz;
            }
    }
    return best;
}

inline double cents (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

inline double rms (const juce::AudioBuffer<float>& b, int ch, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return to > from ? std::sqrt (sum / (to - from)) : 0.0;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    float m = 0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        m = std::max (m, b.getMagnitude (ch, 0, b.getNumSamples()));
    return m;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

/** A temporary folder removed with the object. */
struct TempFolder
{
    // a unique name: parallel test processes must never share (and delete) one another's folder
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-test-" + juce::Uuid().toString());
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
};

inline bool writeTestWav (const juce::File& file, const juce::AudioBuffer<float>& b, double rate, int bits = 24)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) b.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}
} // namespace sv::test
