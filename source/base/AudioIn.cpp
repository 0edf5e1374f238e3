// Opening and reading audio files: one format manager for the whole program, and the header checks
// every reader passes before its caller sees it.

#include "base/AudioIn.h"

#include <algorithm>

namespace sv::inline base::audioin
{
namespace
{
    struct Formats : juce::AudioFormatManager
    {
        Formats() { registerBasicFormats(); }
    };

    /** Built once, on first use. Creating readers only reads the list of formats, and every reader is
        a new object owning its own stream, so any number of threads may open files through it at once. */
    juce::AudioFormatManager& formats()
    {
        static Formats manager;
        return manager;
    }

    Refusal refusalOf (const juce::AudioFormatReader& reader, const Limits& limits)
    {
        const double rate = reader.sampleRate;
        const auto channels = (int) reader.numChannels;
        if (!(rate >= limits.lowestRate && rate <= limits.highestRate) || channels < 1 || channels > limits.mostChannels)
            return Refusal::badFormat;
        const auto frames = reader.lengthInSamples;
        if (frames < 0 || frames > limits.mostFrames || (double) frames > limits.longestSeconds * rate)
            return Refusal::badLength;
        return Refusal::none;
    }

    /** The file opened by its extension's format, with no limits checked. */
    std::unique_ptr<juce::AudioFormatReader> openAnyHeader (const juce::File& file)
    {
        if (!file.existsAsFile())
            return {};
        return std::unique_ptr<juce::AudioFormatReader> (formats().createReaderFor (file));
    }
} // namespace

Opened openChecked (const juce::File& file, const Limits& limits)
{
    Opened opened;
    if (!file.existsAsFile())
        return opened;
    opened.reader = openAnyHeader (file);
    auto& reader = opened.reader;
    if (reader == nullptr)
    {
        opened.refusal = Refusal::unreadable;
        return opened;
    }
    opened.sampleRate = reader->sampleRate;
    opened.channels = (int) reader->numChannels;
    opened.refusal = refusalOf (*reader, limits);
    if (opened.refusal != Refusal::none)
    {
        reader.reset();
        return opened;
    }

    auto frames = reader->lengthInSamples;
    const bool uncompressed = reader->getFormatName().contains ("WAV") || reader->getFormatName().contains ("AIFF");
    if (uncompressed)
    {
        const auto bytesPerFrame = (juce::int64) opened.channels * std::max (1, (int) reader->bitsPerSample / 8);
        frames = std::min (frames, file.getSize() / bytesPerFrame);
    }
    opened.frames = frames;
    return opened;
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const Limits& limits)
{
    return openChecked (file, limits).reader;
}

std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream, const Limits& limits)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (std::move (stream)));
    if (reader == nullptr || refusalOf (*reader, limits) != Refusal::none)
        return {};
    return reader;
}

Info info (const juce::File& file, const Limits& limits)
{
    Info info;
    const auto reader = openAnyHeader (file);
    if (reader == nullptr)
        return info;
    info.readable = refusalOf (*reader, limits) == Refusal::none;
    info.format = reader->getFormatName();
    info.sampleRate = reader->sampleRate;
    info.channels = (int) reader->numChannels;
    info.frames = std::max<juce::int64> (0, reader->lengthInSamples);
    info.bitsPerSample = (int) reader->bitsPerSample;
    return info;
}

bool read (juce::AudioFormatReader& reader, int frames, Layout layout, juce::AudioBuffer<float>& into)
{
    const bool mono = reader.numChannels < 2;
    const int channels = layout == Layout::everyChannel ? (int) reader.numChannels : (layout == Layout::keepMono && mono ? 1 : 2);
    into.setSize (channels, std::max (0, frames));
    into.clear();
    if (!reader.read (&into, 0, into.getNumSamples(), 0, true, true))
        return false;
    if (mono && channels == 2)
        into.copyFrom (1, 0, into, 0, 0, into.getNumSamples());
    return true;
}

Audio read (const juce::File& file, Layout layout, double longestSeconds, const Limits& limits)
{
    Audio audio;
    if (!(longestSeconds > 0.0))
        return audio;
    const auto reader = open (file, limits);
    if (reader == nullptr)
        return audio;
    const double rate = reader->sampleRate;
    const double longest = std::min (longestSeconds * rate, (double) std::numeric_limits<int>::max() - 1.0);
    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) longest);
    if (frames < 1 || !read (*reader, frames, layout, audio.buffer))
    {
        audio.buffer.setSize (0, 0);
        return audio;
    }
    audio.sampleRate = rate;
    return audio;
}
} // namespace sv::base::audioin
