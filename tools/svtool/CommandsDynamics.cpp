/*
 * Limits an audio file under a ceiling and reports its levels before and after. One buffer goes
 * through every step: it is read, widened to stereo if mono, measured, limited in place, written
 * and measured again.
 */
#include "AudioFiles.h"
#include "Svtool.h"
#include "audio/dsp/Limiter.h"

namespace svtool
{
namespace
{
    juce::var limit (const Args& args)
    {
        const auto in = fileArg (args.at (0));
        const auto out = fileArg (args.at (1));
        const auto ceilingDb = (float) args.number ("ceiling", -1.0);
        const auto gainDb = (float) args.number ("gain", 0.0);
        auto audio = readAudio (in);

        auto& buffer = audio.buffer;
        // The limiter call needs two channels. The true keeps the samples while the buffer grows,
        // and the first channel is then copied into the second, so a mono input comes out as
        // stereo.
        if (buffer.getNumChannels() == 1)
        {
            buffer.setSize (2, buffer.getNumSamples(), true);
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        }
        // Has to be taken here, because the limiter overwrites the buffer.
        const auto before = levels (buffer);

        // realigned with the input, as the song render's mix is
        const int lookahead = sv::limitInPlace (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples(),
                                                audio.sampleRate, ceilingDb, gainDb);
        writeWav (out, buffer, audio.sampleRate);

        return object ({ { "out", out.getFullPathName() },
                         { "sampleRate", audio.sampleRate },
                         { "lookahead", lookahead },
                         { "ceilingDb", ceilingDb },
                         { "before", before },
                         { "after", levels (buffer) } });
    }

    const Registration dynamics ({
        { "limit", "IN OUT [--ceiling DB] [--gain DB]",
          "limit a file under a ceiling (default -1 dB) with lookahead; the output is realigned with the input", limit },
    });
} // namespace
} // namespace svtool
