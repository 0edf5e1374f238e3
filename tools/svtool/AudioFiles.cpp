#include "AudioFiles.h"

#include "Svtool.h"
#include "base/SafeFile.h"

#include <limits>

namespace svtool
{
namespace
{
    // Header limits checked before anything is allocated, so a forged header can't ask for gigabytes.
    constexpr double minRate = 1000.0;
    constexpr double maxRate = 768000.0;
    constexpr double maxSeconds = 30.0 * 60.0;
    constexpr int maxChannels = 64;
} // namespace

OpenedAudio openAudio (const juce::File& file)
{
    if (! file.existsAsFile())
        throw Failure (("no such file: " + file.getFullPathName()).toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    OpenedAudio opened;
    opened.reader.reset (formats.createReaderFor (file));
    auto& reader = opened.reader;
    if (reader == nullptr)
        throw Failure (("can't read audio from " + file.getFullPathName() + ". try a wav, aiff, flac or mp3.").toStdString());

    const double rate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    if (! (rate >= minRate && rate <= maxRate) || channels < 1 || channels > maxChannels)
        throw Failure (("unsupported audio format (" + juce::String (rate) + " Hz, " + juce::String (channels)
                        + " channels): " + file.getFullPathName())
                           .toStdString());
    auto frames = reader->lengthInSamples;
    if (frames < 0 || (double) frames > maxSeconds * rate || frames > std::numeric_limits<int>::max())
        throw Failure (("audio file too long or its header is broken: " + file.getFullPathName()).toStdString());

    // an uncompressed file holds no more frames than its bytes allow: a cut-off file whose header
    // still claims the full length is read as far as its data goes
    const bool uncompressed = reader->getFormatName().contains ("WAV") || reader->getFormatName().contains ("AIFF");
    if (uncompressed)
    {
        const auto bytesPerFrame = (juce::int64) channels * std::max (1, (int) reader->bitsPerSample / 8);
        frames = std::min (frames, file.getSize() / bytesPerFrame);
    }
    opened.frames = (int) frames;
    return opened;
}

Audio readAudio (const juce::File& file)
{
    auto opened = openAudio (file);
    Audio audio;
    audio.sampleRate = opened.reader->sampleRate;
    audio.buffer.setSize ((int) opened.reader->numChannels, opened.frames);
    if (! opened.reader->read (&audio.buffer, 0, opened.frames, 0, true, true))
        throw Failure (("can't read the audio in " + file.getFullPathName()).toStdString());
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            throw Failure (("can't make a WAV of " + juce::String (buffer.getNumChannels()) + " channels at "
                            + juce::String (sampleRate) + " Hz for " + file.getFullPathName())
                               .toStdString());
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            throw Failure (("can't encode audio for " + file.getFullPathName()).toStdString());
    }
    if (! sv::replaceFileAtomically (file, data.getData(), data.getSize()))
        throw Failure (("can't write " + file.getFullPathName()).toStdString());
}

juce::var levels (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
        auto rms = buffer.getRMSLevel (ch, 0, buffer.getNumSamples());
        sumSquares += (double) rms * rms;
    }
    const auto count = std::max (1, buffer.getNumChannels());
    const auto rms = std::sqrt (sumSquares / count);
    auto db = [] (double v) { return v > 1e-10 ? 20.0 * std::log10 (v) : -200.0; };
    return object ({ { "peakDb", db (peak) }, { "rmsDb", db (rms) } });
}
} // namespace svtool
