/*
 * Masters a mix to a loudness preset, and measures the integrated loudness of a file. The
 * mastering path reads the input, turns mono into two channels, settles a threshold, lets
 * sv::Master::fit work out the gain, then runs a stage over the same buffer and writes the result
 * shifted by the stage's lookahead. Fitting has to come before processing, because processing
 * overwrites the samples. Both commands return a JSON object, and the registration at the end ties
 * them to their names and help texts.
 */
#include "AudioFiles.h"
#include "Svtool.h"
#include "audio/chain/Master.h"

#include <algorithm>
#include <cmath>

namespace svtool
{
namespace
{
    void makeStereo (juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() == 1)
        {
            // The last argument keeps the existing samples while the buffer grows; without it
            // channel 0 could be gone before it is copied to channel 1.
            buffer.setSize (2, buffer.getNumSamples(), true);
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        }
    }

    // Ignores case and returns a reference into the preset list, not a copy. An unknown name
    // throws an error that lists the valid ones.
    const sv::MasterPreset& presetNamed (const juce::String& name)
    {
        for (auto& p : sv::masterPresets())
            if (p.name.equalsIgnoreCase (name))
                return p;
        juce::StringArray names;
        for (auto& p : sv::masterPresets())
            names.add ("\"" + p.name + "\"");
        throw UsageError (("unknown preset \"" + name + "\"; one of " + names.joinIntoString (", ")).toStdString());
    }

    juce::var master (const Args& args)
    {
        const auto in = fileArg (args.at (0));
        const auto out = fileArg (args.at (1));
        const auto& preset = presetNamed (args.option ("preset", "Spotify"));
        auto audio = readAudio (in);
        makeStereo (audio.buffer);
        // Without --threshold the value is derived from the audio itself, after the change to
        // stereo.
        const auto threshold =
            args.has ("threshold") ? (float) args.number ("threshold", -18.0) : sv::defaultMasterThreshold (audio.buffer, audio.sampleRate);

        float gainDb = 0.0f, lufs = -70.0f;
        sv::Master::fit (audio.buffer, audio.sampleRate, preset, threshold, gainDb, lufs);

        auto& buffer = audio.buffer;
        sv::Master stage;
        stage.prepare (audio.sampleRate, preset.ceilingDb, threshold);
        stage.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples(), gainDb);

        // the written audio starts a lookahead into the result, so it lines up with the input
        const int shift = std::min (stage.getLookahead(), buffer.getNumSamples());
        // The min above keeps this length from going negative for a file shorter than the
        // lookahead. With a lookahead of 240, aligned sample 0 is processed sample 240.
        juce::AudioBuffer<float> aligned (2, buffer.getNumSamples() - shift);
        for (int ch = 0; ch < 2; ++ch)
            aligned.copyFrom (ch, 0, buffer, ch, shift, aligned.getNumSamples());
        writeWav (out, aligned, audio.sampleRate);

        // "lufs" is the figure from the fit, while "measuredLufs" is measured afresh on the
        // shifted buffer.
        return object ({ { "out", out.getFullPathName() },
                         { "preset", preset.name },
                         { "targetLufs", preset.targetLufs },
                         { "thresholdDb", threshold },
                         { "gainDb", gainDb },
                         { "lufs", lufs },
                         { "measuredLufs", sv::integratedLoudness (aligned, audio.sampleRate) },
                         { "after", levels (aligned) } });
    }

    juce::var loudness (const Args& args)
    {
        auto audio = readAudio (fileArg (args.at (0)));
        return object ({ { "lufs", sv::integratedLoudness (audio.buffer, audio.sampleRate) },
                         { "sampleRate", audio.sampleRate },
                         { "levels", levels (audio.buffer) } });
    }

    const Registration masterCommands ({
        { "master", "IN OUT [--preset NAME] [--threshold DB]",
          "master a mix to a preset's loudness (Spotify, Apple Music, YouTube, SoundCloud, Club / loud)", master },
        { "loudness", "FILE", "integrated loudness (LUFS) of a file", loudness },
    });
} // namespace
} // namespace svtool
