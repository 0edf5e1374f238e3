/*
 * Renders drum and bass notes typed on the command line to 48 kHz WAV files and reports their
 * length and peak. For drums and bass, the note text is parsed into a Part, the tempo gives the
 * samples per beat, and that one figure sets both the buffer length and the event positions before
 * the renderer fills the buffer. A single drum hit skips the note list and the length calculation
 * and takes its buffer straight from the renderer. All three commands finish in the same function,
 * which writes the file and measures the peak.
 */
#include "Svtool.h"

#include "song/files/LoopAudio.h"
#include "song/render/BassSynth.h"
#include "song/render/DrumPass.h"
#include "song/render/NoteEvents.h"

namespace svtool
{
namespace
{
    // Used for the beat-to-sample conversion, the drum and bass renderers and the WAV header.
    // These have to agree, or the file would play at the wrong speed and pitch.
    constexpr double renderRate = 48000.0;

    /** "PITCH@BEAT[:LENGTH[:VELOCITY]]" items separated by commas. */
    std::vector<sv::song::Note> parseNotes (const juce::String& text)
    {
        std::vector<sv::song::Note> notes;
        for (auto item : juce::StringArray::fromTokens (text, ",", ""))
        {
            item = item.trim();
            // Empty items are skipped, so a trailing comma is harmless and an empty text gives an
            // empty list.
            if (item.isEmpty())
                continue;
            // Splits what follows the "@": "38@1:0.25:0.8" gives the fields 1, 0.25 and 0.8 for
            // start, length and velocity, with 38 read separately as the pitch.
            const auto fields = juce::StringArray::fromTokens (item.fromFirstOccurrenceOf ("@", false, false), ":", "");
            auto number = [&] (const juce::String& s)
            {
                const auto t = s.trim();
                // getDoubleValue returns 0 for text it can't read, so without this test "abc@1"
                // would quietly become pitch 0. The lambda captures item so that the message shows
                // the whole note and not just the bad field.
                if (t.isEmpty() || !t.containsOnly ("0123456789.-+eE"))
                    throw UsageError (("bad note \"" + item + "\": use PITCH@BEAT[:LENGTH[:VELOCITY]]").toStdString());
                return t.getDoubleValue();
            };
            // Must come before the fields are used, since fields[0] needs at least one entry. An
            // item without "@" leaves nothing to split and is caught here.
            if (!item.contains ("@") || fields.isEmpty() || fields.size() > 3)
                throw UsageError (("bad note \"" + item + "\": use PITCH@BEAT[:LENGTH[:VELOCITY]]").toStdString());
            sv::song::Note note;
            note.pitch = (int) number (item.upToFirstOccurrenceOf ("@", false, false));
            note.start = number (fields[0]);
            // Omitted fields get defaults, so "36@0" becomes a note at beat 0 with length 0.25 and
            // velocity 0.9.
            note.length = fields.size() > 1 ? number (fields[1]) : 0.25;
            note.velocity = fields.size() > 2 ? (float) number (fields[2]) : 0.9f;
            // Start and length are in beats. Zero is allowed for both, and pitch and velocity are
            // not limited here.
            if (note.start < 0.0 || note.length < 0.0 || note.start > 100000.0 || note.length > 100000.0)
                throw UsageError (("note out of range: \"" + item + "\"").toStdString());
            notes.push_back (note);
        }
        return notes;
    }

    /** "NOTE=PATH" items separated by semicolons. */
    std::map<int, juce::String> parseKit (const juce::String& text)
    {
        std::map<int, juce::String> kit;
        for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
        {
            if (item.trim().isEmpty())
                continue;
            const auto note = item.upToFirstOccurrenceOf ("=", false, false).trim();
            // Only digits may stand before the "=", so a negative note number or a note name such
            // as C1 is refused.
            if (!item.contains ("=") || note.isEmpty() || !note.containsOnly ("0123456789"))
                throw UsageError (("bad kit entry \"" + item + "\": use NOTE=PATH").toStdString());
            // Splits at the first "=", so a path may itself contain one, but not a semicolon,
            // which separates the entries. If a note is given twice, the later path replaces the
            // earlier one.
            kit[note.getIntValue()] = fileArg (item.fromFirstOccurrenceOf ("=", false, false).trim()).getFullPathName();
        }
        return kit;
    }

    // The negated test also refuses NaN. The lower bound matters to renderLength too, because it
    // caps the samples per beat at 48000 * 60 / 20 = 144,000.
    double tempo (const Args& args)
    {
        const double bpm = args.number ("bpm", 120.0);
        if (!(bpm >= 20.0 && bpm <= 400.0))
            throw UsageError ("--bpm must be between 20 and 400");
        return bpm;
    }

    juce::var saved (const juce::File& out, const juce::AudioBuffer<float>& audio)
    {
        if (!sv::song::writeWav (out, audio, renderRate))
            throw Failure (("couldn't write " + out.getFullPathName()).toStdString());
        // Takes the largest absolute sample over however many channels there are, so the same code
        // serves the two-channel renders and whatever channel count a drum hit has.
        float peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        return object ({ { "out", out.getFullPathName() },
                         { "samples", audio.getNumSamples() },
                         { "seconds", audio.getNumSamples() / renderRate },
                         { "peak", peak } });
    }

    /** Song length for a note list: two bars past the last note end, or --beats. */
    int renderLength (const Args& args, const std::vector<sv::song::Note>& notes, double samplesPerBeat)
    {
        double lastBeat = 0.0;
        for (const auto& n : notes)
            lastBeat = std::max (lastBeat, n.start + n.length);
        // Rounds the last note end up to a whole beat and adds 8 beats, which is two bars of 4/4,
        // so the sound can ring out. If the last note ends at beat 1.25, the length is 2 + 8 = 10
        // beats, or 240,000 samples at 120 bpm.
        const double beats = args.number ("beats", std::ceil (lastBeat) + 8.0);
        // The default has to pass this test too, so notes that end after beat 3992 need an
        // explicit --beats. At the slowest tempo, 4000 * 144,000 = 576,000,000 samples still fits
        // the int returned below; raising either limit means checking that again.
        if (!(beats > 0.0 && beats <= 4000.0))
            throw UsageError ("--beats must be above 0 and at most 4000");
        return (int) (beats * samplesPerBeat);
    }

    // drums OUT --notes LIST [--bpm B] [--variant V] [--kit "36=a.wav;38=b.wav"] [--beats N]
    juce::var drums (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        sv::song::Song song;
        song.bpm = tempo (args);
        sv::song::Part part;
        part.kind = sv::song::PartKind::drums;
        part.variant = (int) args.number ("variant", 0.0);
        part.notes = parseNotes (args.option ("notes"));
        part.kit = parseKit (args.option ("kit"));
        // At 120 bpm this is 48000 * 60 / 120 = 24,000 samples. renderLength and eventsFor must
        // both get this value, or notes would land outside the part of the buffer meant for them.
        const double samplesPerBeat = renderRate * 60.0 / song.bpm;
        const int length = renderLength (args, part.notes, samplesPerBeat);

        juce::AudioBuffer<float> audio (2, length);
        // A new AudioBuffer holds whatever was in memory. Clearing it means that stretches without
        // a drum hit are silent.
        audio.clear();
        sv::song::renderDrumSource (song, part, sv::song::eventsFor (part, samplesPerBeat), renderRate, audio, length);
        return saved (out, audio);
    }

    // bass OUT --notes LIST [--bpm B] [--variant 1 for an 808] [--beats N]
    juce::var bass (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        sv::song::Part part;
        part.kind = sv::song::PartKind::bass;
        part.variant = (int) args.number ("variant", 0.0);
        part.notes = parseNotes (args.option ("notes"));
        const double samplesPerBeat = renderRate * 60.0 / tempo (args);
        const int length = renderLength (args, part.notes, samplesPerBeat);

        juce::AudioBuffer<float> audio (2, length);
        // Only variant 1 selects the 808; any other number gives the ordinary bass. The synth
        // writes to the left and right channels through separate pointers, which is why the buffer
        // has two channels.
        sv::song::renderBassEvents (sv::song::eventsFor (part, samplesPerBeat), part.variant == 1, renderRate, audio.getWritePointer (0),
                                    audio.getWritePointer (1), length);
        return saved (out, audio);
    }

    // drum-hit OUT --note N [--variant V] [--semis S] [--kit ...] [--bpm B]
    juce::var drumHit (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        // The note has to be named explicitly. This test runs first, so the fallback of 36 in the
        // call below is not reached.
        if (!args.has ("note"))
            throw UsageError ("--note is required");
        sv::song::Song song;
        song.bpm = tempo (args);
        sv::song::Part part;
        part.kind = sv::song::PartKind::drums;
        part.variant = (int) args.number ("variant", 0.0);
        part.pitchSemis = (int) args.number ("semis", 0.0);
        part.kit = parseKit (args.option ("kit"));
        const auto hit = sv::song::renderDrumHit (song, part, (int) args.number ("note", 36.0));
        // An empty buffer is how renderDrumHit shows that it has nothing for the note, so it
        // becomes an error here instead of an empty WAV.
        if (hit.getNumSamples() < 1)
            throw Failure ("the kit has no sample for that note");
        return saved (out, hit);
    }

    // The quotes inside the argument texts are shown to the user because the shell needs them: an
    // unquoted semicolon in --kit would end the command.
    const Registration instruments ({
        { "drums", "OUT --notes \"36@0,38@1:0.25:0.8,...\" [--bpm B] [--variant V] [--kit \"36=kick.wav;...\"] [--beats N]",
          "render drum notes on a sample kit or the synthesised kit (writes a 48 kHz WAV)", drums },
        { "bass", "OUT --notes \"36@0:1,...\" [--bpm B] [--variant 1] [--beats N]",
          "render bass notes on the bass synth (variant 1: an 808)", bass },
        { "drum-hit", "OUT --note N [--variant V] [--semis S] [--kit ...]", "render one drum hit for auditioning", drumHit },
    });
} // namespace
} // namespace svtool
