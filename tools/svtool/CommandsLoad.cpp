// svtool load: what the sound page's loaders make of a file, before the processor publishes it: the
// live instrument's own sample, a sampler instrument of velocity layers, vocal chops, and the base
// name that groups layers.

#include "Svtool.h"

#include "song/library/SampleNames.h"
#include "song/library/SamplerInstrumentLoad.h"
#include "song/library/UserSampleLoad.h"
#include "song/library/VocalChopLoad.h"

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Shared first step of the sample, instrument and chops commands. It accepts a file but not a
    // folder and says nothing about whether the content is audio; that shows later, when a loader
    // comes back empty.
    juce::File existingFile (const Args& args)
    {
        const auto file = fileArg (args.at (0));
        if (!file.existsAsFile())
            throw Failure (("no such file: " + file.getFullPathName()).toStdString());
        return file;
    }

    juce::var numbers (const std::vector<float>& values)
    {
        juce::Array<juce::var> list;
        for (float v : values)
            list.add (v);
        return list;
    }

    // Reports what prepareUserSample made of the file, without publishing it to an instrument. A
    // null sound is the loader's sign of failure and must be tested before the dereference below.
    // Some values describe the sound itself, while channels, fade, info and peaks come from the
    // preparation around it.
    juce::var sample (const Args& args)
    {
        const auto file = existingFile (args);
        const auto prepared = prepareUserSample (file);
        if (prepared.sound == nullptr)
            throw Failure (("not a readable sound of at least 4096 samples: " + file.getFullPathName()).toStdString());
        const auto& sound = *prepared.sound;
        return object ({ { "name", sound.name },
                         { "file", file.getFullPathName() },
                         { "rate", sound.sampleRate },
                         { "channels", prepared.channels },
                         { "samples", (int) sound.samples.size() },
                         { "rootHz", sound.rootHz },
                         { "foldRange", sound.foldSemis },
                         { "fade", prepared.fadeLength },
                         { "info", prepared.info },
                         { "peaks", numbers (prepared.peaks) } });
    }

    // Reports the whole instrument that prepareInstrument builds from one file, which can hold
    // several layers, each with its own source file and velocity range. "base" is worked out here
    // from the given file's name, to show the text by which its siblings are grouped.
    juce::var instrument (const Args& args)
    {
        const auto file = existingFile (args);
        const auto prepared = prepareInstrument (file);
        if (prepared.layers.empty())
            throw Failure (("no layer of at least 256 samples could be read: " + file.getFullPathName()).toStdString());
        juce::Array<juce::var> layers;
        // The layers come quietest first, so the last one is the loudest, and the overview peaks
        // are drawn from it alone. Calling back() relies on the empty check above. The vector
        // shares ownership of the buffer and doesn't copy the audio.
        std::vector<std::shared_ptr<juce::AudioBuffer<float>>> loudest{ prepared.layers.back().layer.sample };
        // "loudness" is the loader's own figure, while "peak" is measured here as the largest
        // absolute sample over the layer's full length, so the two needn't agree.
        for (const auto& loaded : prepared.layers)
            layers.add (object ({ { "file", loaded.file.getFullPathName() },
                                  { "loudness", loaded.loudness },
                                  { "velocityLow", loaded.layer.velocityLow },
                                  { "velocityHigh", loaded.layer.velocityHigh },
                                  { "rate", loaded.layer.sourceRate },
                                  { "samples", loaded.layer.sample->getNumSamples() },
                                  { "peak", loaded.layer.sample->getMagnitude (0, loaded.layer.sample->getNumSamples()) } }));
        return object ({ { "name", prepared.name },
                         { "info", prepared.info },
                         { "files", prepared.path },
                         { "root", prepared.root },
                         { "pitched", prepared.pitched },
                         { "base", withoutVelocityWords (file.getFileNameWithoutExtension()) },
                         { "layers", layers },
                         { "peaks", numbers (samplerPeaksOf (loudest)) } });
    }

    // Cuts a vocal into chops and reports them. The key stays empty unless --key is given, and
    // prepareChops receives it either way.
    juce::var chops (const Args& args)
    {
        const auto file = existingFile (args);
        std::optional<ChopKey> key;
        if (args.has ("key"))
        {
            const double k = args.number ("key", 0.0);
            // Range first, then the comparison with the truncated value, so the cast sees a small
            // number: 11 passes, 2.5 fails because it truncates to 2, and 12 fails on range.
            if (k < 0.0 || k > 11.0 || k != (int) k)
                throw UsageError ("--key takes a pitch class from 0 (C) to 11 (B)");
            key = ChopKey{ (int) k, args.has ("minor") };
        }
        else if (args.has ("minor"))
            throw UsageError ("--minor needs --key");

        const auto prepared = prepareChops (file, key);
        if (prepared.layers.empty())
            throw Failure (("no syllables found: " + file.getFullPathName()).toStdString());
        juce::Array<juce::var> list;
        // Indexed because layers and bounds run in parallel: bounds[i] holds the start and end of
        // layers[i] in samples. Anything that reorders or drops a layer has to do the same to its
        // bounds.
        for (size_t i = 0; i < prepared.layers.size(); ++i)
        {
            const auto& layer = prepared.layers[i];
            list.add (object ({ { "label", layer.name },
                                { "key", layer.noteLow },
                                { "start", prepared.bounds[i].first },
                                { "end", prepared.bounds[i].second },
                                { "seconds", (prepared.bounds[i].second - prepared.bounds[i].first) / prepared.sampleRate },
                                { "choke", layer.choke } }));
        }
        juce::Array<juce::var> onsets;
        for (int onset : prepared.onsets)
            onsets.add (onset);
        // Unlike the instrument command, which draws its peaks from one layer, this passes the
        // buffers of all chops in layer order. The pointers are shared, so no audio is copied.
        std::vector<std::shared_ptr<juce::AudioBuffer<float>>> buffers;
        for (const auto& layer : prepared.layers)
            buffers.push_back (layer.sample);
        return object ({ { "name", prepared.name },
                         { "info", prepared.info },
                         { "files", prepared.path },
                         { "rate", prepared.sampleRate },
                         { "samples", prepared.length },
                         { "tuned", prepared.tuned },
                         { "grid", prepared.grid },
                         { "gain", prepared.gain },
                         { "onsets", onsets },
                         { "chops", list },
                         { "peaks", numbers (samplerPeaksOf (buffers)) } });
    }

    // Works on the names as plain text and opens no file. An extension is left in place here,
    // whereas the instrument command strips it before the same call, so pass names without one to
    // compare the two results.
    juce::var base (const Args& args)
    {
        if (args.positional.empty())
            throw UsageError ("give at least one name");
        juce::Array<juce::var> rows;
        for (auto& name : args.positional)
            rows.add (object ({ { "name", name }, { "base", withoutVelocityWords (name) } }));
        return rows;
    }

    // The functions are named in this table, so it has to come after them. The anonymous namespace
    // keeps short names such as sample and base from clashing with those in the other command
    // files.
    const Registration load ({
        { "load sample", "FILE", "the live instrument's own sample made from a file: mono, normalised, faded, its pitch and overview",
          sample },
        { "load instrument", "FILE",
          "the sampler instrument a file and its velocity-layer siblings make: layers quietest first, root, texts", instrument },
        { "load chops", "FILE [--key K [--minor]]", "a vocal cut into chops on keys from C3 (--key: tuned to that key, 0 = C, first)",
          chops },
        { "load base", "NAME...", "a file name without its velocity words, as layers are grouped", base },
    });
} // namespace
} // namespace svtool
