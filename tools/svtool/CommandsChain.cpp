/*
 * Runs an effect chain over an audio file offline, and lists the knob values a new chain starts
 * with. The settings go through the song file's own part parser, become processor parameters, and
 * are applied in place to the decoded buffer block by block. Levels are taken before and after,
 * and the WAV is written before the report is built.
 */
#include "AudioFiles.h"
#include "Svtool.h"
#include "audio/chain/VocalProcessor.h"
#include "song/model/ChainKnobs.h"
#include "song/model/SongFile.h"
#include "song/render/ChainParams.h"

namespace svtool
{
namespace
{
    // The chain file is the chain object a song part stores under "vocal" ("on", "mods", "vals", "limit").
    sv::song::VocalChain readChain (const juce::File& file)
    {
        auto value = readJsonFile (file);
        if (value.getDynamicObject() == nullptr)
            throw Failure (("a chain file holds one JSON object: " + file.getFullPathName()).toStdString());
        // Wraps the object as the "vocal" entry of an otherwise bare part, so partFromVar parses
        // it by the same rules as a song. The juce::var built from holder takes over the raw
        // pointer through its reference count.
        auto* holder = new juce::DynamicObject();
        holder->setProperty ("vocal", value);
        return sv::song::file::partFromVar (juce::var (holder)).vocal;
    }

    juce::var chain (const Args& args)
    {
        const auto in = fileArg (args.at (0));
        const auto out = fileArg (args.at (1));
        if (!args.has ("chain"))
            throw UsageError ("--chain FILE.json is required");
        const auto bpm = args.number ("bpm", 120.0);
        // Read before the audio, so a bad chain file fails before any decoding.
        const auto chainSettings = readChain (fileArg (args.option ("chain")));
        auto audio = readAudio (in);

        auto& buffer = audio.buffer;
        if (buffer.getNumChannels() == 1)
        {
            // The processor needs a left and a right pointer, so mono is doubled. The true keeps
            // the samples already there while the buffer grows.
            buffer.setSize (2, buffer.getNumSamples(), true);
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        }
        // Taken after the doubling, so before and after cover the same channels.
        const auto before = levels (buffer);

        const auto params = sv::song::paramsFrom (chainSettings);
        sv::chain::Processor processor;
        processor.prepare (audio.sampleRate);
        // These keep the lowest meter reading of the run, starting from 0: blocks at -2, -5 and -1
        // leave -5.
        float compression = 0.0f, deess = 0.0f, limiting = 0.0f;
        constexpr int block = 512; // as the audio thread would see it
        for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
        {
            // The last block may be short: 1300 samples run as 512, 512 and 276.
            const int n = std::min (block, buffer.getNumSamples() - pos);
            auto* l = buffer.getWritePointer (0, pos);
            auto* r = buffer.getWritePointer (1, pos);
            processor.processChain (l, r, n, params, bpm);
            // Limiting is a separate call on the chain's output, and the report below repeats this
            // condition so that the lookahead is 0 when the limiter didn't run.
            if (params.on && params.limitOn)
                processor.limit (l, r, n, params);
            compression = std::min (compression, processor.compressionMeter.load());
            deess = std::min (deess, processor.deessMeter.load());
            limiting = std::min (limiting, processor.limitMeter.load());
        }
        writeWav (out, buffer, audio.sampleRate);

        return object ({ { "out", out.getFullPathName() },
                         { "on", params.on },
                         { "bpm", bpm },
                         { "before", before },
                         { "after", levels (buffer) },
                         { "meters", object ({ { "compressionDb", compression }, { "deessDb", deess }, { "limitingDb", limiting } }) },
                         { "limiterLookahead", params.on && params.limitOn ? processor.limiterLookahead() : 0 } });
    }

    juce::var knobs (const Args&)
    {
        juce::Array<juce::var> modules;
        // Values are read from a default-constructed chain, so the list follows the model's
        // defaults and keeps no copy of them here.
        const sv::song::VocalChain fresh;
        for (auto& m : sv::song::chainFx())
        {
            juce::Array<juce::var> values;
            for (int k = 0; k < m.knobs.size(); ++k)
                values.add (object ({ { "knob", m.knobs[k] }, { "value", sv::song::chainGet (fresh, m.id, k) } }));
            modules.add (object ({ { "id", m.id }, { "name", m.name }, { "knobs", values } }));
        }
        return modules;
    }

    const Registration chainCommands ({
        { "chain", "IN OUT --chain FILE.json [--bpm B]", "run a track's effect chain (the song file's \"vocal\" object) over a file",
          chain },
        { "chain knobs", "", "list the chain modules and the normalised knob values of a new chain", knobs },
    });
} // namespace
} // namespace svtool
