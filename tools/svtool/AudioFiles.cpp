#include "AudioFiles.h"

#include "Svtool.h"
#include "song/SafeFile.h"

namespace svtool
{
Audio readAudio (const juce::File& file)
{
    if (! file.existsAsFile())
        throw Failure (("no such file: " + file.getFullPathName()).toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0 || reader->numChannels == 0)
        throw Failure (("can't read audio from " + file.getFullPathName() + ". try a wav, aiff, flac or mp3.").toStdString());
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        throw Failure (("audio file too long: " + file.getFullPathName()).toStdString());

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true))
        throw Failure (("can't read audio from " + file.getFullPathName()).toStdString());
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), sampleRate,
                                 (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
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
