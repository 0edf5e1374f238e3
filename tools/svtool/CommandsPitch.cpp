// Pitch and rhythm reading of audio files: pitch tracking, auto-tune, melody and note
// transcription, drum hits, vocal chain set-up and sample pitch.

#include "AudioFiles.h"
#include "Svtool.h"

#include "base/SafeFile.h"
#include "song/analysis/DrumHits.h"
#include "song/analysis/Melody.h"
#include "song/analysis/PitchTrack.h"
#include "song/analysis/PolyNotes.h"
#include "song/analysis/SamplePitch.h"
#include "song/analysis/Tune.h"
#include "song/analysis/VocalAnalysis.h"
#include "song/render/StackRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace svtool
{
namespace
{
    // Averages the first two channels into one; further channels are ignored. The buffer needs at
    // least one channel.
    std::vector<float> monoMix (const juce::AudioBuffer<float>& b)
    {
        std::vector<float> mono ((size_t) b.getNumSamples());
        const auto* l = b.getReadPointer (0);
        // For mono the index is min (1, 2) - 1 = 0, so both pointers read the same channel and (x
        // + x) * 0.5 gives x back. For two or more channels it is 1.
        const auto* r = b.getReadPointer (std::min (b.getNumChannels(), 2) - 1);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = (l[i] + r[i]) * 0.5f;
        return mono;
    }

    // Rounds to the nearest multiple of step, which must not be 0: 1.2346 with a step of 0.001
    // gives 1.235. The result is still a binary double, so it can differ from the decimal value by
    // a tiny remainder.
    double rounded (double v, double step)
    {
        return std::round (v / step) * step;
    }

    /** A key as a pitch class: 0..11 or a note name (C, C#, Db, ... B). */
    int keyArg (const Args& args)
    {
        const auto text = args.option ("key", "0").trim();
        if (text.containsOnly ("0123456789") && text.isNotEmpty())
        {
            // A number outside the range does not throw here; it falls through to the names,
            // matches none of them and reaches the error at the end.
            const int k = text.getIntValue();
            if (k >= 0 && k < 12)
                return k;
        }
        // Both tables start at C and run in semitones, so an index means the same pitch in either:
        // "C#" and "Db" both give 1. The naturals stand in both, which does no harm as they share
        // an index.
        static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
        static const char* const flats[] = { "c", "db", "d", "eb", "e", "f", "gb", "g", "ab", "a", "bb", "b" };
        for (int k = 0; k < 12; ++k)
            if (text.equalsIgnoreCase (names[k]) || text.equalsIgnoreCase (flats[k]))
                return k;
        throw UsageError ("--key takes 0 to 11 or a note name such as C# or Bb");
    }

    /** A scale index: 0..5 or a scale name ("major", "minor", "chromatic", ...). */
    int scaleArg (const Args& args)
    {
        // Without --scale the text is "0", so the first scale is used.
        const auto text = args.option ("scale", "0").trim();
        if (text.containsOnly ("0123456789") && text.isNotEmpty())
        {
            const int s = text.getIntValue();
            if (s >= 0 && s < sv::song::tune::numScales)
                return s;
        }
        // The names come from tune::scaleName and the count from numScales, so a scale added there
        // is accepted here at once. The error text below spells out 0 to 5 and has to be changed
        // by hand.
        for (int s = 0; s < sv::song::tune::numScales; ++s)
            if (text.equalsIgnoreCase (sv::song::tune::scaleName (s)))
                return s;
        throw UsageError ("--scale takes 0 to 5 or a scale name such as major or minor");
    }

    // Reads a whole number from lo to hi, both included. The negated test refuses NaN, and 2.5 is
    // refused because floor gives 2. The value from args.number is checked wherever it came from,
    // so a fallback has to lie within the range too. After these checks the cast to int loses
    // nothing.
    int intArg (const Args& args, const char* name, int fallback, int lo, int hi)
    {
        const double v = args.number (name, fallback);
        if (!(v >= lo && v <= hi) || v != std::floor (v))
            throw UsageError (("--" + juce::String (name) + " takes a whole number from " + juce::String (lo) + " to " + juce::String (hi))
                                  .toStdString());
        return (int) v;
    }

    // Shared by melody and notes, which pass their own defaults for the pitch range and the number
    // of notes. The tempo has no default, so a missing --bpm is an error. The first bad option
    // throws, and the options come back only when all of them hold.
    sv::song::transcribe::Options transcribeOptions (const Args& args, int lowest, int highest, int maxNotes)
    {
        sv::song::transcribe::Options o;
        if (!args.has ("bpm"))
            throw UsageError ("--bpm is needed");
        o.bpm = args.number ("bpm", 0.0);
        if (!(o.bpm >= 20.0 && o.bpm <= 400.0))
            throw UsageError ("--bpm takes a tempo from 20 to 400");
        o.key = keyArg (args);
        o.scale = scaleArg (args);
        o.lowest = intArg (args, "lowest", lowest, 0, 127);
        o.highest = intArg (args, "highest", highest, 0, 127);
        o.maxNotes = intArg (args, "max", maxNotes, 1, 16);
        // Each limit can be valid alone and still clash with the other: --lowest 100 with a
        // default --highest of 96 passes both range checks and is stopped here.
        if (o.lowest > o.highest)
            throw UsageError ("--lowest must not be above --highest");
        return o;
    }

    // Start, length and pitch go out as the Note holds them, with no conversion to seconds; only
    // the velocity is rounded, to three decimals.
    juce::var notesJson (const std::vector<sv::song::Note>& notes)
    {
        juce::Array<juce::var> list;
        for (const auto& n : notes)
            list.add (object (
                { { "start", n.start }, { "length", n.length }, { "pitch", n.pitch }, { "velocity", rounded (n.velocity, 0.001) } }));
        return list;
    }

    // Tracks the mono mix and lists one value per frame. Unvoiced frames stay in the list as 0, so
    // frame i starts at i times "frameSeconds".
    juce::var trackCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        // The hop is a number of samples that depends on the rate. A hop of 240 at 48000 Hz makes
        // "frameSeconds" 0.005.
        const int hop = sv::song::tune::tuningHop (audio.sampleRate);
        const auto pitch = sv::song::tune::track (monoMix (audio.buffer), audio.sampleRate, hop);
        juce::Array<juce::var> values;
        int voiced = 0;
        for (double p : pitch)
        {
            values.add (rounded (p, 0.001));
            // Pitch 0 marks an unvoiced frame, so only values above it are counted.
            voiced += p > 0.0 ? 1 : 0;
        }
        return object ({ { "rate", audio.sampleRate },
                         { "hop", hop },
                         { "frameSeconds", hop / audio.sampleRate },
                         { "frames", (int) pitch.size() },
                         { "voiced", voiced },
                         { "pitch", values } });
    }

    juce::var tuneCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        const auto out = fileArg (args.at (1));
        // Both are checked before any tuning is done, so a bad key or scale leaves the output file
        // untouched.
        const int key = keyArg (args), scale = scaleArg (args);
        const bool hard = args.has ("hard");
        const auto settings = hard ? sv::song::tune::hardSettings (key, scale) : sv::song::tune::naturalSettings (key, scale);
        double deviation = 0.0;
        // apply returns a new buffer, leaves the input as it was and reports the mean deviation
        // through the pointer. The factor of 100 further down turns semitones into cents, so 0.25
        // is printed as 25.
        const auto tuned = sv::song::tune::apply (audio.buffer, audio.sampleRate, settings, &deviation);
        writeWav (out, tuned, audio.sampleRate);
        return object ({ { "out", out.getFullPathName() },
                         { "samples", tuned.getNumSamples() },
                         { "key", key },
                         { "scale", sv::song::tune::scaleName (scale) },
                         { "mode", hard ? "hard" : "natural" },
                         { "meanDeviationCents", rounded (deviation * 100.0, 0.01) } });
    }

    // Runs the single-line transcription, by default over MIDI pitches 36 to 96 with a limit of
    // one note. The defaults are repeated in the help text at the end, so change both together.
    juce::var melodyCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        const auto options = transcribeOptions (args, 36, 96, 1);
        // Kept in a local variable because the transcription takes a raw pointer and a length, and
        // the samples must stay alive during the call.
        const auto mono = monoMix (audio.buffer);
        const auto notes = sv::song::transcribe::melodyOf (mono.data(), (int) mono.size(), audio.sampleRate, options);
        return object ({ { "notes", notesJson (notes) } });
    }

    // Follows the same path as melodyCommand but calls notesOf, starts lower at pitch 28 and sets
    // the note limit to 5 by default.
    juce::var notesCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        const auto options = transcribeOptions (args, 28, 96, 5);
        const auto mono = monoMix (audio.buffer);
        const auto notes = sv::song::transcribe::notesOf (mono.data(), (int) mono.size(), audio.sampleRate, options);
        return object ({ { "notes", notesJson (notes) } });
    }

    // Names the four notes that hitsCommand adds up as kicks, snares and hats; any other number is
    // called "other".
    juce::String drumName (int note)
    {
        switch (note)
        {
            case 36:
                return "kick";
            case 38:
                return "snare";
            case 42:
                return "closed hat";
            case 46:
                return "open hat";
            default:
                return "other";
        }
    }

    // Lists each hit with its place and drum, and counts the hits per note on the way.
    juce::var hitsCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        juce::Array<juce::var> list;
        std::map<int, int> counts;
        for (const auto& h : sv::song::slice::findHits (audio.buffer, audio.sampleRate))
        {
            // The position is a sample index, so dividing by the rate gives seconds: 22050 at
            // 44100 Hz is 0.5.
            list.add (object ({ { "pos", h.pos },
                                { "seconds", rounded (h.pos / audio.sampleRate, 0.0001) },
                                { "peak", rounded (h.peak, 0.0001) },
                                { "note", h.note },
                                { "drum", drumName (h.note) } }));
            ++counts[h.note];
        }
        // Reading a note that never occurred makes the map add it with a count of 0, so a loop
        // without kicks reports 0. Closed and open hats are added into one figure.
        return object ({ { "rate", audio.sampleRate },
                         { "kicks", counts[36] },
                         { "snares", counts[38] },
                         { "hats", counts[42] + counts[46] },
                         { "others", counts[70] },
                         { "hits", list } });
    }

    juce::var vocalCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        // The empty braces leave the last argument at its default value.
        const auto chain = sv::song::vocal::analyze (audio.buffer, audio.sampleRate, {});
        // The switches are picked by their position in mods, so these indices must follow any
        // change in the chain's module order. The advice is one text in the chain and is split
        // into an array of lines here.
        return object ({ { "on", chain.on },
                         { "eq", chain.mods[0] },
                         { "comp", chain.mods[1] },
                         { "deess", chain.mods[3] },
                         { "eqLowCutHz", chain.eqLowCutHz },
                         { "eqMudDb", rounded (chain.eqMudDb, 0.01) },
                         { "eqPresenceDb", rounded (chain.eqPresenceDb, 0.01) },
                         { "eqAirDb", rounded (chain.eqAirDb, 0.01) },
                         { "compAmount", rounded (chain.compAmount, 0.001) },
                         { "deessAmount", rounded (chain.deessAmount, 0.001) },
                         { "advice", juce::StringArray::fromLines (chain.analysis) } });
    }

    juce::var pitchCommand (const Args& args)
    {
        const auto audio = readAudio (fileArg (args.at (0)));
        const double hz = sv::song::detectPitch (monoMix (audio.buffer), audio.sampleRate);
        // MIDI pitch from frequency, with 440 Hz as note 69 and twelve notes to the octave: 220 Hz
        // gives 69 - 12 = 57. A frequency of 0 means no pitch was found; it skips the logarithm,
        // which would be minus infinity, and gives note 0.
        const double note = hz > 0.0 ? rounded (69.0 + 12.0 * std::log2 (hz / 440.0), 0.001) : 0.0;
        return object ({ { "frequency", rounded (hz, 0.001) }, { "note", note } });
    }

    // Finds the kind, then leaves reading, rendering and writing to makeStackFile, which gets the
    // paths instead of a loaded buffer.
    juce::var stackCommand (const Args& args)
    {
        // The loop below indexes this list up to kindCount, so it needs one entry for each kind,
        // in the order used by stack::kindName.
        static const char* const kinds[] = { "double", "harmony-above", "harmony-below", "gospel", "kids", "shout" };
        const auto kindText = args.at (0);
        int kind = -1;
        // Accepts the hyphenated word from the list or the name from kindName, in any case. When
        // nothing matches, kind keeps its -1 and the check below throws.
        for (int k = 0; k < sv::song::stack::kindCount; ++k)
            if (kindText.equalsIgnoreCase (kinds[k]) || kindText.equalsIgnoreCase (sv::song::stack::kindName (k)))
                kind = k;
        if (kind < 0)
            throw UsageError ("KIND is one of double, harmony-above, harmony-below, gospel, kids or shout");
        const auto in = fileArg (args.at (1));
        const auto out = fileArg (args.at (2));
        const auto tuning = sv::song::stack::tuningFor (keyArg (args), args.has ("minor"));
        const auto made = sv::song::stack::makeStackFile (in, out, kind, tuning, sv::song::stack::stackThreads());
        // Dividing by 1 when the rate is not above 0 keeps the two times in seconds finite. The
        // "rate" field still shows the value that came back.
        const auto rate = made.sampleRate > 0.0 ? made.sampleRate : 1.0;
        const auto result = object ({ { "ok", made.ok },
                                      { "kind", sv::song::stack::kindName (kind) },
                                      { "out", made.file.getFullPathName() },
                                      { "rate", made.sampleRate },
                                      { "samples", made.length },
                                      { "root", tuning.key },
                                      { "regionStart", made.region.start },
                                      { "regionEnd", made.region.end },
                                      { "regionStartSeconds", rounded (made.region.start / rate, 0.0001) },
                                      { "regionEndSeconds", rounded (made.region.end / rate, 0.0001) },
                                      { "voices", made.voiceCount },
                                      { "peak", rounded (made.peak, 0.0001) } });
        // The object is built before this test so that a failed stack still reports its details,
        // carried by the exception instead of being returned.
        if (!made.ok)
            throw FailedResult (result);
        return result;
    }

    // The pitch ranges and the note limit in these texts repeat the numbers in melodyCommand and
    // notesCommand and do not follow them by themselves.
    const Registration pitchCommands ({
        { "track", "FILE", "pitch track of a recording, one MIDI pitch per 5 ms frame (0 = unvoiced)", trackCommand },
        { "tune", "FILE OUT --key K --scale S [--hard]", "auto-tune a vocal into OUT (24-bit WAV); prints the mean deviation in cents",
          tuneCommand },
        { "melody", "FILE --bpm B --key K --scale S [--lowest 36 --highest 96]", "melody notes of a monophonic recording", melodyCommand },
        { "notes", "FILE --bpm B --key K --scale S [--lowest 28 --highest 96 --max 5]", "notes of a polyphonic recording", notesCommand },
        { "hits", "FILE", "drum hits of a loop with their drum notes", hitsCommand },
        { "vocal", "FILE", "vocal chain set up for a take, with its advice lines", vocalCommand },
        { "pitch", "FILE", "pitch of a one-shot sample in Hz (0 when it has none)", pitchCommand },
        { "stack", "KIND IN.wav OUT.wav --key K [--minor]",
          "a vocal stack of IN (double, harmony-above, harmony-below, gospel, kids or shout) into OUT (24-bit stereo WAV)", stackCommand },
    });
} // namespace
} // namespace svtool
