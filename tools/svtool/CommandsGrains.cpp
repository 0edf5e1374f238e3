// svtool grains: the granular instrument's source loading, settings form and offline render.

#include "Svtool.h"

#include "audio/grains/GrainPresets.h"
#include "audio/grains/GrainRender.h"
#include "audio/grains/GrainSettingsJson.h"
#include "audio/grains/GrainSource.h"
#include "song/files/LoopAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace svtool
{
namespace
{
    // Checks that the path is a file before loading it, so a missing file and an unusable one give
    // different messages. info, render and record all get their sound here and use the result
    // without a null test, so this must keep throwing rather than return null.
    sv::grains::SourcePtr loadSource (const juce::String& path)
    {
        auto file = fileArg (path);
        if (!file.existsAsFile())
            throw Failure (("no such file: " + file.getFullPathName()).toStdString());
        // A null result stands for both an unreadable file and one that is too short, which is why
        // the message below covers both cases.
        auto source = sv::grains::load (file);
        if (source == nullptr)
            throw Failure (("not a readable sound of at least 64 samples: " + file.getFullPathName()).toStdString());
        return source;
    }

    // Reports what loading found, so the fields show the source as render and record would receive
    // it. The peak count is cast to int because juce::var has no constructor that takes a size_t
    // unambiguously.
    juce::var info (const Args& args)
    {
        auto source = loadSource (args.at (0));
        const auto samples = source->buffer.getNumSamples();
        return object ({ { "name", source->name },
                         { "path", source->path },
                         { "rate", source->rate },
                         { "samples", samples },
                         { "seconds", samples / source->rate },
                         { "bpm", source->bpm },
                         { "key", source->key },
                         { "peaks", (int) source->peaks.size() } });
    }

    // With no file, prints the settings a default-constructed object holds. With a file, the JSON
    // goes through fromVar and back through toVar, so the output shows the settings as they were
    // understood, not the text of the file.
    juce::var settings (const Args& args)
    {
        if (args.positional.empty())
            return sv::grains::toVar ({});
        return sv::grains::toVar (sv::grains::fromVar (readJsonFile (fileArg (args.at (0)))));
    }

    // Reads a numeric option and holds it to lo..hi, both ends included. Callers that cast the
    // result to int do so after this check, so --note 60.9 passes and then becomes 60.
    double numberIn (const Args& args, const char* name, double fallback, double lo, double hi)
    {
        auto v = args.number (name, fallback);
        // The test is written as a negated "inside the range" because comparisons with NaN are
        // false. Written as v < lo || v > hi, it would let NaN through.
        if (!(v >= lo && v <= hi))
            throw UsageError (juce::String ("--" + juce::String (name) + " must be from " + juce::String (lo) + " to " + juce::String (hi))
                                  .toStdString());
        return v;
    }

    // Note entries as a song file holds them: [start, length, pitch, velocity, ...] in beats.
    std::vector<sv::grains::TimedNote> readNotes (const juce::File& file)
    {
        // Accepts either a bare array or an object with a "notes" property. Anything else gets the
        // empty default and fails the array test.
        auto json = readJsonFile (file);
        auto list = json.isArray() ? json : json.getProperty ("notes", {});
        if (!list.isArray())
            throw Failure (("no note list in " + file.getFullPathName()).toStdString());
        std::vector<sv::grains::TimedNote> notes;
        for (auto& entry : *list.getArray())
        {
            auto* e = entry.getArray();
            // Entries that aren't arrays or have fewer than four values are skipped without an
            // error, and values after the fourth are ignored. A file can therefore yield an empty
            // list, which is returned like any other.
            if (e == nullptr || e->size() < 4)
                continue;
            notes.push_back (
                { (double) e->getReference (0), (double) e->getReference (1), (int) e->getReference (2), (float) e->getReference (3) });
        }
        return notes;
    }

    // Renders at a chosen tempo and sample rate, either from a note file or from one note built
    // from options. All checks come before renderNotes, so a bad option costs no rendering time
    // and writes no file.
    juce::var render (const Args& args)
    {
        auto source = loadSource (args.at (0));
        // --out wins over a second positional argument. With neither, the path stays empty and the
        // next test rejects it.
        auto outPath = args.has ("out") ? args.option ("out") : args.positional.size() > 1 ? args.positional[1] : juce::String();
        if (outPath.isEmpty())
            throw UsageError ("an output file is needed: OUT.wav or --out OUT.wav");

        const auto rate = numberIn (args, "rate", 48000.0, 8000.0, 384000.0);
        const auto bpm = numberIn (args, "bpm", 120.0, 20.0, 999.0);
        auto grainSettings =
            args.has ("settings") ? sv::grains::fromVar (readJsonFile (fileArg (args.option ("settings")))) : sv::grains::Settings{};

        std::vector<sv::grains::TimedNote> notes;
        // --seconds, --note and --velocity are read only when there is no --notes, so with a note
        // file even out-of-range values for them raise no error.
        if (args.has ("notes"))
            notes = readNotes (fileArg (args.option ("notes")));
        else
        {
            const auto seconds = numberIn (args, "seconds", 3.0, 0.0, 3600.0);
            const auto note = (int) numberIn (args, "note", 60.0, 0.0, 127.0);
            const auto velocity = (float) numberIn (args, "velocity", 1.0, 0.0, 1.0);
            // TimedNote is in beats, so seconds are converted with the tempo: 3 seconds at 120 bpm
            // is 3 * 120 / 60 = 6 beats.
            notes.push_back ({ 0.0, seconds * bpm / 60.0, note, velocity });
        }

        // One hour in beats is 3600 * bpm / 60, or 7200 at 120 bpm. The limit is inclusive, so
        // --seconds 3600 still passes, and the negated form also stops notes whose start or length
        // is NaN.
        for (auto& n : notes)
            if (!(n.start + n.length <= 3600.0 * bpm / 60.0))
                throw Failure ("the notes run past one hour; render them in parts");

        auto audio = sv::grains::renderNotes (source, grainSettings, notes, bpm, rate);
        auto target = fileArg (outPath);
        if (!sv::song::writeWav (target, audio, rate))
            throw Failure (("could not write " + target.getFullPathName()).toStdString());

        const auto n = audio.getNumSamples();
        // Channels 0 and 1 are read by index here and in the next statement, so renderNotes must
        // return at least two channels.
        const float peak = juce::jmax (audio.getMagnitude (0, 0, n), audio.getMagnitude (1, 0, n));
        // Averages the power of both channels before taking the root, not the two levels
        // themselves. Levels of 0.3 and 0.4 give sqrt (0.5 * (0.09 + 0.16)), about 0.354.
        const float rms = std::sqrt (0.5f * (juce::square (audio.getRMSLevel (0, 0, n)) + juce::square (audio.getRMSLevel (1, 0, n))));
        return object ({ { "out", target.getFullPathName() },
                         { "rate", rate },
                         { "samples", n },
                         { "seconds", n / rate },
                         { "notes", (int) notes.size() },
                         { "peak", peak },
                         { "rms", rms } });
    }

    // Writes the settings with the same toVar as "grains settings", so one preset's "settings"
    // value has the form that --settings reads.
    juce::var presetList (const Args&)
    {
        juce::Array<juce::var> list;
        for (const auto& preset : sv::grains::presets())
            list.add (object ({ { "name", juce::String (preset.name) }, { "settings", sv::grains::toVar (preset.settings) } }));
        return list;
    }

    // Renders a range of bars at the fixed recordingRate, which is why there is no --rate here.
    // The output path must be the second positional argument; --out is not read.
    juce::var record (const Args& args)
    {
        auto source = loadSource (args.at (0));
        if (args.positional.size() < 2)
            throw UsageError ("an output file is needed: SOUND OUT.wav");
        const auto bpm = numberIn (args, "bpm", 120.0, 0.0, 999.0);
        const auto first = (int) numberIn (args, "first", 0.0, 0.0, 10000.0);
        const auto bars = (int) numberIn (args, "bars", 8.0, 0.0, 10000.0);
        // Works out the length from tempo and bars before any audio is made, so an over-long range
        // is refused before renderRecording runs. At 48 kHz the limit is 3600 * 48000 =
        // 172,800,000 samples.
        if (sv::grains::recordingLength (bpm, first, bars) > (juce::int64) (3600.0 * sv::grains::recordingRate))
            throw Failure ("the recording runs past one hour; record a shorter range");
        auto grainSettings =
            args.has ("settings") ? sv::grains::fromVar (readJsonFile (fileArg (args.option ("settings")))) : sv::grains::Settings{};

        auto audio = sv::grains::renderRecording (source, grainSettings, bpm, first, bars);
        auto target = fileArg (args.positional[1]);
        if (!sv::song::writeWav (target, audio, sv::grains::recordingRate))
            throw Failure (("could not write " + target.getFullPathName()).toStdString());

        const auto n = audio.getNumSamples();
        const auto rate = sv::grains::recordingRate;
        // The peak is taken over all channels at once. sourceLevel is measured on the source
        // between the trim points of the settings used, so it can be compared with the finished
        // recording.
        return object ({ { "out", target.getFullPathName() },
                         { "rate", rate },
                         { "samples", n },
                         { "seconds", n / rate },
                         { "peak", audio.getMagnitude (0, n) },
                         { "sourceLevel", sv::grains::sourceLevel (*source, grainSettings.trimStart, grainSettings.trimEnd) } });
    }

    // Each row holds the command words, the arguments, the help text and the handler, in that
    // order. The object sits at namespace scope, so the table is handed over during static
    // initialisation, without a call from elsewhere in this code.
    const Registration grains ({
        { "grains presets", "", "print the twelve factory presets of the granular instrument as JSON: name and settings", presetList },
        { "grains record", "SOUND OUT.wav --bpm B --first F --bars N [--settings FILE.json]",
          "record the grains into a song's timeline: note 60 held over bars F+1..F+N at 48 kHz, silent before, 2 s tail, "
          "level-matched to the sound and peak-limited to 0.97, as a 24-bit stereo WAV",
          record },
        { "grains info", "FILE", "load a sound as a grains source: name, rate, length, tempo and key from the name, overview size", info },
        { "grains settings", "[FILE.json]", "print the grains settings as JSON: the defaults, or FILE read as the instrument reads it",
          settings },
        { "grains render",
          "SOUND [OUT.wav] [--out OUT.wav] [--settings FILE.json] [--notes FILE.json | --note 60 --seconds 3 --velocity 1] [--bpm 120] "
          "[--rate 48000]",
          "render notes on the granular instrument offline (512-sample chunks, 4 s tail) into a 24-bit stereo WAV", render },
    });
} // namespace
} // namespace svtool
