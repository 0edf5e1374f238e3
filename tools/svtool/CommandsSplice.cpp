// svtool splice: a take or dropped clip spliced into a track's audio, as the take recorder and the
// file drop do it.

#include "AudioFiles.h"
#include "Svtool.h"

#include "song/render/TakeSplice.h"

namespace svtool
{
namespace
{
    // The arguments are checked before audio is read, so a usage mistake leaves OUT untouched. The
    // clip is passed on with its own sample rate, while the position counts 48 kHz samples
    // whatever that rate is.
    juce::var splice (const Args& args)
    {
        const auto take = fileArg (args.at (0));
        const auto out = fileArg (args.at (1));
        if (!args.has ("at"))
            throw UsageError ("--at SAMPLES is needed");
        // Digits only rules out signs, decimals and exponents. The 12-digit limit keeps the
        // number, at most 999999999999, well inside the 64 bits getLargeIntValue returns.
        const auto at = args.option ("at").trim();
        if (at.isEmpty() || !at.containsOnly ("0123456789") || at.length() > 12)
            throw UsageError ("--at takes a whole number of samples at 48 kHz");
        // An empty File stands for no base track; only a base that was named has to exist.
        const auto base = args.has ("into") ? fileArg (args.option ("into")) : juce::File();
        if (base != juce::File() && !base.existsAsFile())
            throw Failure (("no such file: " + base.getFullPathName()).toStdString());

        const auto clip = readAudio (take);
        const auto result = sv::song::spliceIntoFile (clip.buffer, clip.sampleRate, base, at.getLargeIntValue(), out);
        // Built before the outcome is tested, so a failed write reports the same fields as a good
        // one, with written false.
        auto report = object ({ { "file", out.getFullPathName() },
                                { "written", result.written },
                                { "takeRate", clip.sampleRate },
                                { "takeLength", clip.buffer.getNumSamples() },
                                { "resampled", result.resampled },
                                { "resampledLength", result.clipLength },
                                { "fade", result.fade },
                                { "baseLength", result.baseLength },
                                { "outputLength", result.outputLength } });
        if (!result.written)
            throw FailedResult (report);
        return report;
    }

    const Registration spliceCommands ({
        { "splice", "TAKE OUT --at SAMPLES [--into BASE]",
          "splices an audio clip into a track's audio at a position (48 kHz samples): resampled to 48 kHz, cross-faded in, "
          "written as 24-bit stereo 48 kHz WAV",
          splice },
    });
} // namespace
} // namespace svtool
