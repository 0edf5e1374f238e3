/*
 * Converts one audio file to an export format and describes the file that came out. The options
 * are checked first, then the conversion runs, and then the destination is read back, so the
 * reported rate, channels and frames are those of the file itself and not those asked for. A
 * failed conversion still builds the whole result, which then travels in the exception.
 */
#include "Svtool.h"

#include "base/AudioIn.h"
#include "song/files/ExportConvert.h"

#include <cmath>

namespace svtool
{
namespace
{
    juce::var convertFile (const Args& args)
    {
        const auto source = fileArg (args.at (0));
        const auto destination = fileArg (args.at (1));
        const double type = args.number ("type", 0);
        const double rate = args.number ("rate", 48000);
        // Tested as a double, before the cast could hide a fraction: 1.5 differs from its floor
        // and is refused, and so is NaN.
        if (type != std::floor (type) || type < 0 || type > 1000)
            throw UsageError ("--type takes a whole number (0 WAV 24-bit, 1 WAV 16-bit, 2 AIFF, 3 FLAC, 4 M4A)");
        if (!(rate >= 1000 && rate <= 768000))
            throw UsageError ("--rate takes a sample rate in Hz, 1000 to 768000");
        // The encoder's own defaults serve as fallbacks, so --converter and --timeout can each be
        // given alone.
        sv::song::AacEncoder encoder;
        encoder.program = args.option ("converter", encoder.program);
        encoder.timeoutMs = (int) args.number ("timeout", encoder.timeoutMs);
        if (encoder.program.isEmpty() || encoder.timeoutMs < 0)
            throw UsageError ("--converter names a program and --timeout a number of milliseconds");

        const auto error = sv::song::convert (source, destination, (int) type, rate, encoder);
        const auto written = sv::audioin::info (destination);
        // The size is asked for only if the file exists, so a conversion that left nothing behind
        // reports 0 bytes.
        auto result = object ({ { "ok", error.isEmpty() },
                                { "error", error },
                                { "file", destination.getFullPathName() },
                                { "bytes", destination.existsAsFile() ? (juce::int64) destination.getSize() : (juce::int64) 0 },
                                { "rate", written.sampleRate },
                                { "channels", written.channels },
                                { "frames", written.frames } });
        if (error.isNotEmpty())
            throw FailedResult (result);
        return result;
    }

    const Registration exportCommands ({
        { "convert", "IN OUT [--type T] [--rate R] [--converter PROGRAM] [--timeout MS]",
          "convert an audio file for export: type 0 WAV 24-bit, 1 WAV 16-bit, 2 AIFF, 3 FLAC, 4 M4A (through the converter, "
          "ffmpeg by default), at rate R Hz (48000)",
          convertFile },
    });
} // namespace
} // namespace svtool
