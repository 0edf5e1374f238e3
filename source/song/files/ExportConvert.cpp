#include "song/files/ExportConvert.h"

#include "base/AudioIn.h"
#include "base/Processes.h"
#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace sv::song::inline files
{
namespace
{
    constexpr double sameRateTolerance = 0.5; // Hz: closer rates are written as they are
    constexpr int streamBufferBytes = 16384;

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits)
    {
        WavFileWriter writer (file, rate, buffer.getNumChannels(), bits);
        return writer.isOpen() && writer.write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()) && writer.finish();
    }

    bool writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate,
                          int qualityOption)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
        if (!stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), 24, {}, qualityOption));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
        writer.reset(); // finishes the header and closes the file
        return file.existsAsFile();
    }

    /** The buffer written as type (not M4A) into file, which the caller renames into place. */
    bool writeAs (int type, const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
    {
        switch (type)
        {
            case wav16:
                return writeWav (file, buffer, rate, 16);
            case aiff:
            {
                juce::AiffAudioFormat format;
                return writeWithFormat (format, file, buffer, rate, 0);
            }
            case flac:
            {
                juce::FlacAudioFormat format;
                return writeWithFormat (format, file, buffer, rate, 0); // level 0, the fastest
            }
            default:
                return writeWav (file, buffer, rate, 24);
        }
    }

    void resampleChannel (const float* in, int length, float* out, int outLength, double ratio)
    {
        juce::Interpolators::WindowedSinc interpolator;
        constexpr int delay = (int) juce::Interpolators::WindowedSinc::getBaseLatency();
        std::vector<float> padded;
        if (length <= delay) // the interpolator reads one sample past what it is told is there
        {
            padded.assign ((size_t) delay + 1, 0.0f);
            std::copy (in, in + length, padded.begin());
            in = padded.data();
            length = delay + 1;
        }
        // The first `delay` samples at speed 1 fill its history, so the next output lands on sample 0.
        std::array<float, delay> warmUp{};
        interpolator.process (1.0, in, warmUp.data(), delay, length, 0);
        interpolator.process (ratio, in + delay, out, outLength, length - delay, 0);
    }
} // namespace

int exportTypeCount()
{
#if JUCE_WINDOWS
    return 4;
#else
    return 5;
#endif
}

juce::String exportExtension (int type)
{
    switch (type)
    {
        case aiff:
            return ".aif";
        case flac:
            return ".flac";
        case m4a:
            return ".m4a";
        default:
            return ".wav";
    }
}

juce::AudioBuffer<float> resampleForExport (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    const int length = input.getNumSamples();
    const double ratio = fromRate / toRate;
    // In long double the product of two whole numbers is exact, so 480000 at 48 kHz gives 441000.
    const auto outLength = (int) std::floor ((long double) length * (long double) toRate / (long double) fromRate);
    juce::AudioBuffer<float> output (input.getNumChannels(), std::max (0, outLength));
    output.clear();
    if (length > 0 && outLength > 0)
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            resampleChannel (input.getReadPointer (ch), length, output.getWritePointer (ch), outLength, ratio);
    return output;
}

juce::String convert (const juce::File& source, const juce::File& destination, int type, double sampleRate, const AacEncoder& encoder)
{
    const juce::String unreadable = "couldn't read " + source.getFileName();
    const juce::String unwritable = "couldn't write " + destination.getFileName();

    juce::AudioBuffer<float> audio;
    double sourceRate = 0.0;
    {
        auto opened = sv::audioin::openChecked (source);
        if (opened.reader == nullptr || opened.frames > std::numeric_limits<int>::max())
            return unreadable;
        sourceRate = opened.reader->sampleRate;
        if (!sv::audioin::read (*opened.reader, (int) opened.frames, sv::audioin::Layout::keepMono, audio))
            return unreadable;
    }

    if (!(sampleRate >= 1.0) || destination.getFullPathName().isEmpty() || destination.isDirectory())
        return unwritable;
    if (std::abs (sourceRate - sampleRate) > sameRateTolerance)
        audio = resampleForExport (audio, sourceRate, sampleRate);

    if (destination.existsAsFile())
        destination.deleteFile();
    if (type != m4a)
        return replaceFileAtomically (destination,
                                      [&] (const juce::File& temporary) { return writeAs (type, temporary, audio, sampleRate); })
                   ? juce::String()
                   : unwritable;

    // M4A: a fresh hidden WAV beside the destination (deleted with `wav`), encoded into the destination.
    const TemporarySibling wav (destination.withFileExtension (".wav"));
    if (!destination.getParentDirectory().createDirectory() || !writeWav (wav.getFile(), audio, sampleRate, 24))
        return unwritable;
    audio.setSize (0, 0);
    const bool made = replaceFileAtomically (
        destination,
        [&] (const juce::File& temporary)
        {
            const auto run = runProgram ({ encoder.program, "-nostdin", "-y", "-loglevel", "error", "-i", wav.getFile().getFullPathName(),
                                           "-c:a", "aac", "-b:a", "256k", "-f", "ipod", temporary.getFullPathName() },
                                         encoder.timeoutMs);
            return run.finished && run.exitCode == 0 && temporary.existsAsFile() && temporary.getSize() > 0;
        });
    return made ? juce::String() : "couldn't make the M4A of " + source.getFileName();
}
} // namespace sv::song::files
