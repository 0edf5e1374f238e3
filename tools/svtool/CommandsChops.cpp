// One-shot pitch, chops, and the sampler sources that play notes on a sample.

#include "AudioFiles.h"
#include "Svtool.h"

#include "base/NoteNames.h"
#include "song/analysis/ChopFinder.h"
#include "song/analysis/OneNote.h"
#include "song/files/LoopAudio.h"
#include "song/render/SamplerSources.h"

#include <cmath>

namespace svtool
{
namespace
{
    // The sampler command renders and writes its WAV at this rate, whatever the rate of the sample
    // file.
    constexpr double renderRate = 48000.0;

    // Rounds to the nearest multiple of step, so 60.12345 with step 0.001 prints as 60.123. The
    // step must not be 0.
    double rounded (double v, double step)
    {
        return std::round (v / step) * step;
    }

    // Anything outside 0 to 11 gives an empty var, which prints as null, so a file name without a
    // note needs no special case in onenote.
    juce::var noteName (int pitchClass)
    {
        return pitchClass >= 0 && pitchClass < 12 ? juce::var (sv::noteNames[(size_t) pitchClass]) : juce::var();
    }

    // onenote FILE [--root D]
    juce::var onenote (const Args& args)
    {
        const auto file = fileArg (args.at (0));
        const auto audio = readAudio (file);
        const double defaultRoot = args.number ("root", 60.0);
        // Written as a negated range so that NaN is refused too, since every comparison with it is
        // false.
        if (!(defaultRoot >= 0.0 && defaultRoot <= 127.0))
            throw UsageError ("--root takes a MIDI note from 0 to 127");

        // -99 marks an octave that noteInName didn't fill in; the report prints null for it.
        int octave = -99;
        const int named = sv::song::onenote::noteInName (file.getFileName(), octave);
        const auto reading = sv::song::onenote::read (audio.buffer, audio.sampleRate);
        // The name and the reading are shown side by side, while root comes from sampleRoot, which
        // gets the file name, the audio and the default and makes its own choice.
        return object (
            { { "file", file.getFullPathName() },
              { "name", object ({ { "pitchClass", named },
                                  { "note", noteName (named) },
                                  { "octave", octave != -99 ? juce::var (octave) : juce::var() } }) },
              { "reading", object ({ { "note", rounded (reading.note, 0.001) },
                                     { "agreement", rounded (reading.agreement, 0.001) },
                                     { "voiced", rounded (reading.voiced, 0.001) },
                                     { "tonal", rounded (reading.tonal, 0.001) } }) },
              { "root", rounded (sv::song::sampleRoot (file.getFileName(), audio.buffer, audio.sampleRate, defaultRoot), 0.001) } });
    }

    // chops FILE
    juce::var chops (const Args& args)
    {
        const auto file = fileArg (args.at (0));
        const auto audio = readAudio (file);
        juce::Array<juce::var> list;
        for (const auto& slice : sv::song::chops::find (audio.buffer, audio.sampleRate))
            list.add (object ({ { "start", rounded (slice.start, 1.0e-6) },
                                { "length", rounded (slice.length, 1.0e-6) },
                                { "pitch", rounded (slice.pitch, 0.001) } }));
        // The length in seconds is that of the whole recording: 96,000 samples at 48 kHz give 2.
        return object ({ { "file", file.getFullPathName() },
                         { "seconds", audio.buffer.getNumSamples() / audio.sampleRate },
                         { "count", list.size() },
                         { "chops", list } });
    }

    /** "[~]PITCH@BEAT[:LENGTH[:VELOCITY[:SLICE]]]" items separated by commas; "~" slides. */
    std::vector<sv::song::Note> parseNotes (const juce::String& text)
    {
        // Reads the list item by item and throws at the first bad one, so the caller gets either
        // every note or none. Notes stay in the order they were typed; nothing sorts them.
        std::vector<sv::song::Note> notes;
        for (auto item : juce::StringArray::fromTokens (text, ",", ""))
        {
            item = item.trim();
            // Blank items are skipped, so a trailing comma is accepted and an empty text gives no
            // notes.
            if (item.isEmpty())
                continue;
            // Builds the error without throwing it. It sees item by reference and so quotes the
            // note as typed, with its "~".
            const auto bad = [&]
            { return UsageError (("bad note \"" + item + "\": use [~]PITCH@BEAT[:LENGTH[:VELOCITY[:SLICE]]]").toStdString()); };
            sv::song::Note note;
            auto body = item;
            if (body.startsWithChar ('~'))
            {
                note.slide = true;
                body = body.substring (1);
            }
            const auto fields = juce::StringArray::fromTokens (body.fromFirstOccurrenceOf ("@", false, false), ":", "");
            if (!body.contains ("@") || fields.isEmpty() || fields.size() > 4)
                throw bad();
            auto number = [&] (const juce::String& s)
            {
                // getDoubleValue reports no error and gives 0 for text it can't read, so the
                // characters are checked first. That also keeps out "nan" and "inf".
                const auto t = s.trim();
                if (t.isEmpty() || !t.containsOnly ("0123456789.-+eE"))
                    throw bad();
                return t.getDoubleValue();
            };
            note.pitch = (int) number (body.upToFirstOccurrenceOf ("@", false, false));
            note.start = number (fields[0]);
            // Fields left out at the end take their defaults: length 1 beat, velocity 0.9 and
            // slice -1. A later field can't be given without the earlier ones.
            note.length = fields.size() > 1 ? number (fields[1]) : 1.0;
            note.velocity = fields.size() > 2 ? (float) number (fields[2]) : 0.9f;
            note.slice = fields.size() > 3 ? (int) number (fields[3]) : -1;
            // The bounds themselves are allowed, so length 0 and velocity 0 pass, while "128@0" is
            // well formed but out of range.
            if (note.start < 0.0 || note.length < 0.0 || note.start > 100000.0 || note.length > 100000.0 || note.pitch < 0 ||
                note.pitch > 127 || !(note.velocity >= 0.0f && note.velocity <= 1.0f) || note.slice < -1 || note.slice > 1000)
                throw UsageError (("note out of range: \"" + item + "\"").toStdString());
            notes.push_back (note);
        }
        return notes;
    }

    // sampler OUT --sample FILE --notes LIST [--mode oneshot|resound|chops] [--kind 4|1] [--bpm B] [--beats N]
    juce::var sampler (const Args& args)
    {
        // Checks its options, places the notes on a part, renders them through one of three
        // sources and writes a stereo WAV. The file is written last, so a usage error leaves no
        // output behind.
        const auto out = fileArg (args.at (0));
        if (!args.has ("sample"))
            throw UsageError ("--sample is required");
        const auto sample = fileArg (args.option ("sample"));
        if (!sample.existsAsFile())
            throw Failure (("no such file: " + sample.getFullPathName()).toStdString());

        sv::song::Part track;
        track.samplePath = sample.getFullPathName();
        track.notes = parseNotes (args.option ("notes"));
        track.kind = (sv::song::PartKind) (int) args.number ("kind", 4.0);
        // The cast above takes any integer, so this check must come before the kind is used.
        if (track.kind != sv::song::PartKind::lead && track.kind != sv::song::PartKind::bass)
            throw UsageError ("--kind takes 4 (bass) or 1 (hook or chops)");
        const double bpm = args.number ("bpm", 120.0);
        if (!(bpm >= 20.0 && bpm <= 400.0))
            throw UsageError ("--bpm must be between 20 and 400");

        sv::song::SourceContext context;
        context.sampleRate = renderRate;
        // At 120 bpm a beat is 48000 * 60 / 120 = 24000 samples. The tempo check above keeps the
        // divisor away from 0.
        context.samplesPerBeat = renderRate * 60.0 / bpm;
        // The latest end is searched for because notes can overlap or come in any order, so the
        // last one listed needn't end last.
        double lastBeat = 0.0;
        for (const auto& n : track.notes)
            lastBeat = std::max (lastBeat, n.start + n.length);
        // By default eight beats follow the last note: an end at 3.5 rounds up to 4 and gives 12
        // beats, or 288,000 samples at 120 bpm.
        const double beats = args.number ("beats", std::ceil (lastBeat) + 8.0);
        if (!(beats > 0.0 && beats <= 4000.0))
            throw UsageError ("--beats must be above 0 and at most 4000");
        // Fits an int even at the extremes: 4000 beats at 20 bpm are 576,000,000 samples.
        context.length = (int) (beats * context.samplesPerBeat);

        juce::AudioBuffer<float> audio (2, context.length);
        // A new AudioBuffer isn't zeroed, so without this the stretches where no note sounds could
        // hold stray values.
        audio.clear();
        const auto mode = args.option ("mode", "oneshot");
        if (mode == "oneshot")
            sv::song::renderOneShotSource (track, context, audio);
        else if (mode == "resound")
            sv::song::renderResoundSource (track, context, audio);
        else if (mode == "chops")
            sv::song::renderChopSource (track, context, audio);
        else
            throw UsageError ("--mode takes oneshot, resound or chops");

        writeWav (out, audio, renderRate);
        float peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        // silent tests the unrounded peak, so a render peaking at 0.00004 prints peak 0 but silent
        // false.
        return object ({ { "out", out.getFullPathName() },
                         { "samples", audio.getNumSamples() },
                         { "peak", rounded (peak, 1.0e-4) },
                         { "silent", peak == 0.0f } });
    }

    // The default root is stated in this help text and set in onenote, so the two have to change
    // together.
    const Registration chopsCommands ({
        { "onenote", "FILE [--root D]",
          "the note named in a sample's file name and the note heard in its audio, and the root a sampler plays it at (default root D, 60)",
          onenote },
        { "chops", "FILE", "at most 16 scored chops of a recording, in time order, with their pitches", chops },
        { "sampler", "OUT --sample FILE --notes \"[~]36@0:1,...\" [--mode oneshot|resound|chops] [--kind 4|1] [--bpm B] [--beats N]",
          "play notes on a sample as a sampler track does (note fields PITCH@BEAT:LENGTH:VELOCITY:SLICE, ~ slides)", sampler },
    });
} // namespace
} // namespace svtool
