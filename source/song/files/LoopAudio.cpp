#include "song/files/LoopAudio.h"

#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace sv::song::inline files
{
juce::AudioBuffer<float> loadAudio (const juce::String& path, double sampleRate, double lengthFactor, double longestSeconds)
{
    if (! (sampleRate > 0.0) || ! (lengthFactor > 0.0) || ! (longestSeconds > 0.0) || path.isEmpty())
        return {};

    const juce::File file (path);
    if (! file.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1 || ! (reader->sampleRate > 0.0))
        return {};

    const double fileRate = reader->sampleRate;
    const double longestFrames = std::min (longestSeconds * fileRate, (double) std::numeric_limits<int>::max() - 1.0);
    const auto n = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) longestFrames);
    if (n < 1)
        return {};

    juce::AudioBuffer<float> source (2, n);
    source.clear();
    const bool stereo = reader->numChannels > 1;
    if (! reader->read (&source, 0, n, 0, true, stereo))
        return {};
    if (! stereo)
        source.copyFrom (1, 0, source, 0, 0, n);

    const double step = fileRate / sampleRate / lengthFactor;
    const double outFrames = (n - 1) / step;
    if (! std::isfinite (outFrames) || outFrames >= (double) std::numeric_limits<int>::max())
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
    AudioFileInfo info;
    const juce::File file (path);
    if (path.isEmpty() || ! file.existsAsFile())
        return info;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return info;
    info.readable = reader->sampleRate > 0.0 && reader->numChannels > 0;
    info.format = reader->getFormatName();
    info.sampleRate = reader->sampleRate;
    info.channels = (int) reader->numChannels;
    info.frames = std::max<juce::int64> (0, reader->lengthInSamples);
    info.bitsPerSample = (int) reader->bitsPerSample;
    return info;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! (sampleRate > 0.0))
        return false;
    // Straight to the temporary file: no encoded copy of the whole buffer in memory.
    return replaceFileAtomically (file,
                                  [&] (const juce::File& temporary)
                                  {
                                      WavFileWriter writer (temporary, sampleRate, buffer.getNumChannels(), bitsPerSample);
                                      return writer.write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()) && writer.finish();
                                  });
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
