/*
 * Reads and writes whole audio files for the commands, turning each refusal into a Failure whose
 * text names the file. openAudio checks the header against the limits and hands on a reader with
 * its frame count, and readAudio builds on it to decode every channel into one buffer. writeWav
 * goes the other way, encoding in memory before the target is touched, and levels reduces a buffer
 * to two dB figures.
 */
#include "AudioFiles.h"

#include "Svtool.h"
#include "base/SafeFile.h"

namespace svtool
{
namespace
{
    // Header limits checked before anything is allocated, so a forged header can't ask for gigabytes.
    sv::audioin::Limits limits()
    {
        sv::audioin::Limits limits;
        limits.lowestRate = 1000.0;
        limits.longestSeconds = 30.0 * 60.0;
        return limits;
    }
} // namespace

OpenedAudio openAudio (const juce::File& file)
{
    auto opened = sv::audioin::openChecked (file, limits());
    const auto path = file.getFullPathName();
    switch (opened.refusal)
    {
        case sv::audioin::Refusal::none:
            break;
        case sv::audioin::Refusal::missing:
            throw Failure (("no such file: " + path).toStdString());
        case sv::audioin::Refusal::unreadable:
            throw Failure (("can't read audio from " + path + ". try a wav, aiff, flac or mp3.").toStdString());
        case sv::audioin::Refusal::badFormat:
            throw Failure (("unsupported audio format (" + juce::String (opened.sampleRate) + " Hz, " + juce::String (opened.channels) +
                            " channels): " + path)
                               .toStdString());
        case sv::audioin::Refusal::badLength:
            throw Failure (("audio file too long or its header is broken: " + path).toStdString());
    }
    // The narrowing to int holds because of the limits: 30 minutes at 768 kHz is 1,382,400,000
    // frames, below the int maximum.
    return { std::move (opened.reader), (int) opened.frames };
}

Audio readAudio (const juce::File& file)
{
    auto opened = openAudio (file);
    Audio audio;
    audio.sampleRate = opened.reader->sampleRate;
    if (!sv::audioin::read (*opened.reader, opened.frames, sv::audioin::Layout::everyChannel, audio.buffer))
        throw Failure (("can't read the audio in " + file.getFullPathName()).toStdString());
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock data;
    {
        // The inner scope matters: destroying the writer completes the WAV header and flushes the
        // stream into data, which is read just below.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        // createWriterFor takes the stream only when it succeeds, so until this check passes the
        // unique_ptr must keep it, and the throw then frees it.
        if (writer == nullptr)
            throw Failure (("can't make a WAV of " + juce::String (buffer.getNumChannels()) + " channels at " + juce::String (sampleRate) +
                            " Hz for " + file.getFullPathName())
                               .toStdString());
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            throw Failure (("can't encode audio for " + file.getFullPathName()).toStdString());
    }
    if (!sv::replaceFileAtomically (file, data.getData(), data.getSize()))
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
        // Averages power, not level: channels at RMS 0.3 and 0.4 sum to 0.25, halved to 0.125,
        // which gives about 0.354.
        sumSquares += (double) rms * rms;
    }
    // At least 1, so a buffer without channels reads as silence and not as 0 divided by 0.
    const auto count = std::max (1, buffer.getNumChannels());
    const auto rms = std::sqrt (sumSquares / count);
    // 1e-10 is itself -200 dB, so the floor joins the curve without a step and log10 never sees 0.
    auto db = [] (double v) { return v > 1e-10 ? 20.0 * std::log10 (v) : -200.0; };
    return object ({ { "peakDb", db (peak) }, { "rmsDb", db (rms) } });
}
} // namespace svtool
