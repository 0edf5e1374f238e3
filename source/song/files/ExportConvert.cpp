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
#include <numeric>
#include <thread>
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

    constexpr int delay = (int) juce::Interpolators::WindowedSinc::getBaseLatency(); // 100 samples
    constexpr int taps = 2 * delay;                                                  // the history it reads
    constexpr int mostPhases = 2048; // a table of at most 1.6 MB; other ratios go through the interpolator

    void interpolateChannel (const float* in, int length, float* out, int outLength, double ratio)
    {
        juce::Interpolators::WindowedSinc interpolator;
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

    /** The interpolator's kernel at each of `phases` offsets k / phases, read from the interpolator
        itself (an impulse fed through it), oldest sample first, so an output is one dot product. */
    std::vector<float> kernelTable (int phases)
    {
        std::vector<float> table ((size_t) phases * taps);
        std::vector<float> impulse (taps + 2, 0.0f), weights (taps);
        impulse[1] = 1.0f;
        for (int phase = 0; phase < phases; ++phase)
        {
            juce::Interpolators::WindowedSinc interpolator;
            float first = 0.0f;
            // One step of 1 + offset leaves the offset behind; steps of 1 then walk the impulse back
            // one sample an output, the weight of each age in turn.
            interpolator.process (1.0 + (double) phase / phases, impulse.data(), &first, 1);
            interpolator.process (1.0, impulse.data() + 1, weights.data(), taps);
            for (int age = 0; age < taps; ++age)
                table[(size_t) phase * taps + (size_t) (taps - 1 - age)] = weights[(size_t) age];
        }
        return table;
    }

    float dot (const float* w, const float* x) noexcept
    {
        // Eight partial sums, so the loop vectorises without reordering any one sum.
        float sums[8] = {};
        for (int j = 0; j < taps; j += 8)
            for (int l = 0; l < 8; ++l)
                sums[l] += w[j + l] * x[j + l];
        return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    }

    /** Output k is the kernel of phase (k * step) mod phases over the 200 samples ending at
        floor(k * step / phases) + delay, outside the input read as silence. */
    void polyphaseChannel (const float* in, int length, float* out, int outLength, const std::vector<float>& table, juce::int64 step,
                           juce::int64 phases)
    {
        std::array<float, taps> edge{};
        for (int k = 0; k < outLength; ++k)
        {
            const juce::int64 position = (juce::int64) k * step;
            const auto phase = position % phases;
            const auto start = position / phases + delay - (taps - 1);
            const float* w = table.data() + (size_t) phase * taps;
            if (start >= 0 && start + taps <= length)
                out[k] = dot (w, in + start);
            else
            {
                for (int j = 0; j < taps; ++j)
                    edge[(size_t) j] = start + j >= 0 && start + j < length ? in[start + j] : 0.0f;
                out[k] = dot (w, edge.data());
            }
        }
    }

    /** from / to as step / phases in lowest terms, when both are whole numbers and phases is small. */
    bool wholeRatio (double from, double to, juce::int64& step, juce::int64& phases)
    {
        if (from != std::floor (from) || to != std::floor (to) || from < 1.0 || to < 1.0 || from > 1.0e7 || to > 1.0e7)
            return false;
        const auto a = (juce::int64) from, b = (juce::int64) to;
        const auto divisor = std::gcd (a, b);
        step = a / divisor;
        phases = b / divisor;
        return phases <= mostPhases;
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

namespace
{
    juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& input, double fromRate, double toRate, bool polyphase)
    {
        const int length = input.getNumSamples();
        // In long double the product of two whole numbers is exact, so 480000 at 48 kHz gives 441000.
        const auto outLength = (int) std::floor ((long double) length * (long double) toRate / (long double) fromRate);
        juce::AudioBuffer<float> output (input.getNumChannels(), std::max (0, outLength));
        output.clear();
        if (length <= 0 || outLength <= 0)
            return output;

        juce::int64 step = 0, phases = 0;
        if (!polyphase || !wholeRatio (fromRate, toRate, step, phases))
        {
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                interpolateChannel (input.getReadPointer (ch), length, output.getWritePointer (ch), outLength, fromRate / toRate);
            return output;
        }
        const auto table = kernelTable ((int) phases);
        const auto channel = [&] (int ch)
        { polyphaseChannel (input.getReadPointer (ch), length, output.getWritePointer (ch), outLength, table, step, phases); };
        // The second channel on a thread of its own: the two are independent.
        std::thread second;
        if (input.getNumChannels() == 2 && outLength > 65536)
            second = std::thread (channel, 1);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            if (!(ch == 1 && second.joinable()))
                channel (ch);
        if (second.joinable())
            second.join();
        return output;
    }
} // namespace

juce::AudioBuffer<float> resampleForExport (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    return resampled (input, fromRate, toRate, true);
}

juce::AudioBuffer<float> resampleThroughInterpolator (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    return resampled (input, fromRate, toRate, false);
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
