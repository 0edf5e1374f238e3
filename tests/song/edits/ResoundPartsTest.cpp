// The pure pieces of re-sounding a track: the chord part writer, the word tables, the name, the
// range a request covers and how a track's audio is read.

#include "song/edits/ResoundParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace sv::song;
using sv::song::chords::Chord;

namespace
{
// The default of 10 semitones above the root is the minor seventh. It has no effect unless the
// seventh flag is set too.
Chord chord (int root, bool minor = false, bool diminished = false, bool seventh = false, int seventhSemis = 10)
{
    Chord c;
    // A default-constructed Chord serves below as a half bar without harmony, so a chord meant to
    // sound has to be marked valid.
    c.valid = true;
    c.root = root;
    c.minor = minor;
    c.diminished = diminished;
    c.seventh = seventh;
    c.seventhSemis = seventhSemis;
    return c;
}

/** Half-bar chords from a list; root -1 stands for a half bar without harmony. */
std::vector<Chord> halfBars (std::initializer_list<Chord> list)
{
    return std::vector<Chord> (list);
}

struct Expected
{
    double start, length;
    int pitch;
    float velocity;
};

void expectNotes (const std::vector<Note>& got, const std::vector<Expected>& want, const char* what)
{
    // Stops this helper on a size mismatch, which keeps the loop from indexing past the shorter
    // list. It returns from the helper only, so the caller carries on with its next case.
    ASSERT_EQ (got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
    {
        // Times are compared with a small tolerance because they are computed in floating point,
        // whereas pitches must match exactly.
        EXPECT_NEAR (got[i].start, want[i].start, 1e-9) << what << " note " << i;
        EXPECT_NEAR (got[i].length, want[i].length, 1e-9) << what << " note " << i;
        EXPECT_EQ (got[i].pitch, want[i].pitch) << what << " note " << i;
        EXPECT_FLOAT_EQ (got[i].velocity, want[i].velocity) << what << " note " << i;
        EXPECT_FALSE (got[i].slide);
        // The expected rows have no columns for slide and slice, so the values every written note
        // must have are checked here: no slide, and slice -1.
        EXPECT_EQ (got[i].slice, -1);
    }
}

Song sectionsSong (int count, int barsEach)
{
    Song song;
    song.bpm = 120.0;
    // Sections follow each other without gaps, so section i starts at bar i * barsEach. Four
    // sections of two bars make eight bars, or 32 beats.
    for (int i = 0; i < count; ++i)
        song.sections.push_back ({ "section " + std::to_string (i), i * barsEach, barsEach, 0.5f });
    return song;
}
} // namespace

TEST (ChordPartWriter, WritesEachStyleOverSpansOfEqualChords)
{
    const Chord none{};
    struct Case
    {
        const char* what;
        // One entry for each half bar, so entry k covers beats 2k to 2k + 2. Neighbouring equal
        // chords are joined into one span before notes are written.
        std::vector<Chord> chords;
        // Start and end in beats. Half bars are taken whole, so the range 3 to 4 starts writing at
        // beat 2, and a range to beat 40 still stops where the chords end.
        BeatRange range;
        ChordPart style;
        std::vector<Expected> notes;
    };
    // Bass notes are 36 plus the root, so A gives 45. Block chords start from 60 plus the root, or
    // 48 plus the root from 4 up: C gives 60, G gives 55. Arpeggios drop the octave only from 8
    // up. Notes end 0.05 beats early, so a four-beat span sounds for 3.95. The arpeggio repeats
    // six steps, root, third, fifth, octave, fifth, third, which puts the root back at beat 3.
    const std::vector<Case> cases{
        { "bass line: C for a bar, accents on the bar's first beat",
          halfBars ({ chord (0), chord (0), chord (9, true), chord (9, true) }),
          { 0.0, 8.0 },
          ChordPart::bassLine,
          { { 0, 0.9, 36, 0.95f },
            { 1, 0.9, 36, 0.75f },
            { 2, 0.9, 36, 0.75f },
            { 3, 0.9, 36, 0.75f },
            { 4, 0.9, 45, 0.95f },
            { 5, 0.9, 45, 0.75f },
            { 6, 0.9, 45, 0.75f },
            { 7, 0.9, 45, 0.75f } } },
        { "block chords: one chord per span; roots from 4 up sit an octave lower",
          halfBars ({ chord (0), chord (0), chord (9, true), chord (9, true) }),
          { 0.0, 8.0 },
          ChordPart::blockChords,
          { { 0, 3.95, 60, 0.7f },
            { 0, 3.95, 64, 0.7f },
            { 0, 3.95, 67, 0.7f },
            { 4, 3.95, 57, 0.7f },
            { 4, 3.95, 60, 0.7f },
            { 4, 3.95, 64, 0.7f } } },
        { "block chords: a seventh and a diminished chord",
          halfBars ({ chord (7, false, false, true), chord (11, false, true) }),
          { 0.0, 4.0 },
          ChordPart::blockChords,
          { { 0, 1.95, 55, 0.7f },
            { 0, 1.95, 59, 0.7f },
            { 0, 1.95, 62, 0.7f },
            { 0, 1.95, 65, 0.7f },
            { 2, 1.95, 59, 0.7f },
            { 2, 1.95, 62, 0.7f },
            { 2, 1.95, 65, 0.7f } } },
        { "arpeggio: up and back down in half beats, the pattern running on through the span",
          halfBars ({ chord (0), chord (0) }),
          { 0.0, 4.0 },
          ChordPart::arpeggio,
          { { 0.0, 0.45, 60, 0.9f },
            { 0.5, 0.45, 64, 0.7f },
            { 1.0, 0.45, 67, 0.9f },
            { 1.5, 0.45, 72, 0.7f },
            { 2.0, 0.45, 67, 0.9f },
            { 2.5, 0.45, 64, 0.7f },
            { 3.0, 0.45, 60, 0.9f },
            { 3.5, 0.45, 64, 0.7f } } },
        { "arpeggio: a root from 8 up starts an octave lower; a new span starts the pattern again",
          halfBars ({ chord (9, true), chord (0) }),
          { 0.0, 4.0 },
          ChordPart::arpeggio,
          { { 0.0, 0.45, 57, 0.9f },
            { 0.5, 0.45, 60, 0.7f },
            { 1.0, 0.45, 64, 0.9f },
            { 1.5, 0.45, 69, 0.7f },
            { 2.0, 0.45, 60, 0.9f },
            { 2.5, 0.45, 64, 0.7f },
            { 3.0, 0.45, 67, 0.9f },
            { 3.5, 0.45, 72, 0.7f } } },
        { "half bars without harmony rest; a seventh's own interval joins the chord",
          halfBars ({ none, chord (2, true, false, true, 10), none }),
          { 0.0, 6.0 },
          ChordPart::blockChords,
          { { 2, 1.95, 62, 0.7f }, { 2, 1.95, 65, 0.7f }, { 2, 1.95, 69, 0.7f }, { 2, 1.95, 72, 0.7f } } },
        { "only the half bars the range touches, and no further than the chords go",
          halfBars ({ chord (0), chord (0), chord (5), chord (5) }),
          { 4.0, 40.0 },
          ChordPart::bassLine,
          { { 4, 0.9, 41, 0.95f }, { 5, 0.9, 41, 0.75f }, { 6, 0.9, 41, 0.75f }, { 7, 0.9, 41, 0.75f } } },
        { "a range starting inside a half bar takes that whole half bar",
          halfBars ({ chord (0), chord (5) }),
          { 3.0, 4.0 },
          ChordPart::bassLine,
          { { 2, 0.9, 41, 0.75f }, { 3, 0.9, 41, 0.75f } } },
        { "a hook is not the chord writer's", halfBars ({ chord (0) }), { 0.0, 2.0 }, ChordPart::hook, {} },
        { "no chords, no notes", {}, { 0.0, 8.0 }, ChordPart::arpeggio, {} },
    };
    // The case text is passed along so that a failure names its case, as all cases share one set
    // of checks.
    for (const auto& c : cases)
        expectNotes (writeChordPart (c.chords, c.range, c.style), c.notes, c.what);
}

TEST (ChordPartWriter, ChordsDifferingOnlyInTheirSeventhPlayAsOneSpan)
{
    // Valid flag, root and minor flag decide a span; the first chord's tones are played.
    const auto notes = writeChordPart (halfBars ({ chord (0), chord (0, false, false, true) }), { 0.0, 4.0 }, ChordPart::blockChords);
    // Three notes over the whole four beats. Splitting at the second chord would give two groups
    // of 1.95 beats, and using that chord's tones would add pitch 70.
    expectNotes (notes, { { 0, 3.95, 60, 0.7f }, { 0, 3.95, 64, 0.7f }, { 0, 3.95, 67, 0.7f } }, "one span");
}

TEST (ResoundWords, ChooseThePartTheSoundAndTheName)
{
    struct Case
    {
        const char* words;
        ChordPart part;
        // The value soundForWords() must return. It is chosen separately from the part, so "808
        // slide" and "dreamy pad" share a sound but not a part.
        int sound;
        const char* name;
    };
    // Row order decides when several words match. Words that match nothing, as in "twenty four
    // characters!!", fall back to an arpeggio with sound 6. The name loses a leading "make" or
    // "create" and an article, but only if something follows: "create a" leaves "a". Up to 24
    // characters are kept whole; a longer name is cut to 22, trimmed at the end and given two
    // dots, so a cut that falls in spaces comes out shorter.
    const Case cases[] = {
        { "warm electric piano", ChordPart::blockChords, 7, "warm electric piano" }, // "rhodes" row before "piano"
        { "cello strings", ChordPart::blockChords, 5, "cello strings" },             // the string row comes first
        { "music box", ChordPart::arpeggio, 11, "music box" },
        { "deep sub bass", ChordPart::bassLine, 6, "deep sub bass" },
        { "808 slide", ChordPart::bassLine, 6, "808 slide" },
        { "catchy LEAD", ChordPart::hook, 6, "catchy LEAD" },
        { "dreamy pad", ChordPart::blockChords, 6, "dreamy pad" },
        { "bright pluck", ChordPart::arpeggio, 0, "bright pluck" },
        { "make an airy choir", ChordPart::blockChords, 1, "airy choir" },
        { "  Create a Church Organ ", ChordPart::blockChords, 15, "Church Organ" },
        { "a nylon guitar topline", ChordPart::hook, 4, "nylon guitar topline" },
        { "an accordion", ChordPart::arpeggio, 14, "accordion" },
        { "vibraphone", ChordPart::arpeggio, 9, "vibraphone" },
        { "harp and kalimba", ChordPart::arpeggio, 12, "harp and kalimba" },
        { "", ChordPart::arpeggio, 6, "new sound" },
        { "make ", ChordPart::arpeggio, 6, "make" },
        { "create a", ChordPart::arpeggio, 6, "a" },
        { "twenty four characters!!", ChordPart::arpeggio, 6, "twenty four characters!!" },
        { "twenty-five characters!!!", ChordPart::arpeggio, 6, "twenty-five characters.." },
        { "a soft glassy texture over the top", ChordPart::arpeggio, 0, "soft glassy texture ov.." },
        { "the    long  pause before ending", ChordPart::arpeggio, 6, "the    long  pause bef.." },
        { "lots of space at the   end", ChordPart::arpeggio, 6, "lots of space at the.." },
    };
    for (const auto& c : cases)
    {
        // Part, sound and name are worked out from the same words by three independent functions,
        // so each is checked for every entry.
        EXPECT_EQ (chordPartFor (c.words), c.part) << c.words;
        EXPECT_EQ (soundForWords (c.words), c.sound) << c.words;
        EXPECT_EQ (resoundName (c.words), juce::String (c.name)) << c.words;
    }
}

TEST (ResoundWords, HashIsThirtyOneTimesOverCodePointsInThirtyTwoBits)
{
    // The hash starts from zero, so empty words give 0 and a single character gives just its own
    // code.
    EXPECT_EQ (wordsHash (""), 0u);
    EXPECT_EQ (wordsHash ("a"), 97u);
    // The running value is multiplied before the next character is added, so order matters: "ab"
    // gives 97 * 31 + 98 = 3105, while "ba" would give 98 * 31 + 97 = 3135.
    EXPECT_EQ (wordsHash ("ab"), 97u * 31u + 98u);
    EXPECT_EQ (wordsHash ("deep sub bass"), 3686452595u);                                         // wraps past 2^32
    // The two escaped bytes form one character, code point 233, so the second step is 104 * 31 +
    // 233 = 3457. The space after the escape also ends it; a hex digit placed there would be read
    // as part of the escape.
    EXPECT_EQ (wordsHash (juce::String (juce::CharPointer_UTF8 ("h\xc3\xa9 lead"))), 219597467u); // a code point, not its bytes
}

TEST (ResoundRange, CoversTheRequestedSectionsAndLimitsOnlyAShorterRun)
{
    const auto song = sectionsSong (4, 2); // beats 0-8, 8-16, 16-24, 24-32
    struct Case
    {
        // Index of the first section, counted from zero, and the number of sections. A negative
        // index, a count of zero or an index past the last section selects the whole song instead
        // of nothing.
        int first, count;
        double start, end;
        bool limits;
    };
    // Range and limit are separate answers. Request 3, 5 covers just beats 24 to 32, yet it isn't
    // reported as limiting, while 0, 3 is, since it asks for three of the four sections.
    const Case cases[] = {
        { -1, 0, 0, 32, false }, // no range
        { 1, 0, 0, 32, false },  // no count
        { 4, 1, 0, 32, false },  // past the last section
        { 1, 2, 8, 24, true },   // sections 2 and 3
        { 3, 5, 24, 32, false }, // clamped to the last section; not shorter than the song
        { 0, 4, 0, 32, false },  // all of it
        { 0, 3, 0, 24, true },   { -1, 2, 0, 32, false },
    };
    for (const auto& c : cases)
    {
        // The exact comparisons below are fine because section edges fall on whole beats, which a
        // double holds exactly.
        const auto r = resoundRange (song, c.first, c.count);
        EXPECT_EQ (r.start, c.start) << c.first << " " << c.count;
        EXPECT_EQ (r.end, c.end) << c.first << " " << c.count;
        EXPECT_EQ (rangeLimits (song, c.first, c.count), c.limits) << c.first << " " << c.count;
    }
    // A song without sections has no end to measure, so the whole-song range is empty and ends at
    // 0.
    EXPECT_EQ (resoundRange (Song{}, -1, 0).end, 0.0);
}

TEST (ResoundRange, KeepsNotesStartingInsideAndShortensThoseRunningPast)
{
    const std::vector<Note> notes{
        { 2.0, 1.0, 60, 0.8f },        // section 1: dropped
        { 7.9999995, 1.0, 61, 0.8f },  // on the start, within a millionth: kept
        { 12.0, 20.0, 62, 0.8f },      // runs past the end: shortened
        { 23.9999995, 1.0, 63, 0.8f }, // on the end: dropped
        { 30.0, 1.0, 64, 0.8f },       // after: dropped
    };
    // Both edges allow a millionth of a beat: 7.9999995 counts as 8 and is inside, 23.9999995
    // counts as 24 and is outside, since the end itself is excluded.
    const auto kept = notesInRange (notes, { 8.0, 24.0 });
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_EQ (kept[0].pitch, 61);
    // The early start costs the note nothing: its length stays 1.0, because only notes running
    // past the end are shortened.
    EXPECT_EQ (kept[0].length, 1.0);
    EXPECT_EQ (kept[1].pitch, 62);
    // The note starts at 12 and the range ends at 24, so 12 of its 20 beats remain.
    EXPECT_DOUBLE_EQ (kept[1].length, 12.0);
}

TEST (ResoundSource, ReadsBassMelodyOrChords)
{
    struct Case
    {
        const char* name;
        PartKind kind;
        // Goes into the part's tune source. The part called "take 3" has nothing musical in its
        // name, yet with a source set it is expected to read as a melody.
        const char* tuneSource;
        NoteReading reading;
    };
    // Names match in any letter case and inside longer words, as "Sax Riff" and "humming" show,
    // with "808" the exception. A bass part reads as bass whatever it is called, and drums end up
    // in the chords reading like anything else that matches nothing.
    const Case cases[] = {
        { "808", PartKind::libraryLoop, "", NoteReading::bass },
        { "808 glide", PartKind::libraryLoop, "", NoteReading::chords }, // "808" only as the whole name
        { "Bass Loop", PartKind::libraryLoop, "", NoteReading::bass },
        { "anything", PartKind::bass, "", NoteReading::bass },
        { "lead vocal", PartKind::lead, "", NoteReading::melody },
        { "vocal (take 2)", PartKind::lead, "", NoteReading::melody },
        { "humming", PartKind::libraryLoop, "", NoteReading::melody },
        { "Sax Riff", PartKind::libraryLoop, "", NoteReading::melody },
        { "take 3", PartKind::lead, "/takes/take 3.wav", NoteReading::melody },
        { "keys 2", PartKind::chords, "", NoteReading::chords },
        { "drums", PartKind::drums, "", NoteReading::chords },
    };
    for (const auto& c : cases)
    {
        Part part;
        part.name = c.name;
        part.kind = c.kind;
        part.tune.source = c.tuneSource;
        EXPECT_EQ (readingFor (part), c.reading) << c.name;
    }
}

// A sustained chord loop from a bass folder keeps its chord's notes when re-sounded (C#, F and G#
// held, not 300 C#s); a bass line named the same is still read one note at a time.
TEST (ResoundSource, ASustainedChordLoopKeepsItsChordsNotes)
{
    constexpr double rate = 44100.0;
    // Four seconds of audio, 176400 samples. At the 120 BPM set below that is eight beats, or two
    // bars.
    const int n = (int) (rate * 4.0);
    // Adds to the buffer instead of overwriting it, so several calls over the same samples build a
    // chord.
    auto tone = [&] (std::vector<float>& x, int from, int to, int midi, float level)
    {
        // Equal temperament with note 69 at 440 Hz: note 49 is 20 semitones lower, about 138.6 Hz.
        const double hz = 440.0 * std::pow (2.0, (midi - 69) / 12.0);
        // Four harmonics, each weaker in proportion to its number. Their levels add up to at most
        // 2.09 times the given level, so three chord notes at 0.15 stay below 1.0 and don't clip.
        for (int i = from; i < to; ++i)
            for (int h = 1; h <= 4; ++h)
                x[(size_t) i] += level / (float) h * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * h * i / rate);
    };
    std::vector<float> chord ((size_t) n, 0.0f), line ((size_t) n, 0.0f);
    for (int midi : { 49, 53, 56 })
        tone (chord, 0, n, midi, 0.15f);
    // One note per second, each starting where the last one stops, with no overlap. Nothing in
    // this signal is a chord, though it is read with the same part and options.
    const int bassNotes[] = { 37, 41, 44, 39 };
    // Multiplying before dividing makes the last end 4 * n / 4 = n, so the notes fill the buffer
    // exactly and never write past it.
    for (int k = 0; k < 4; ++k)
        tone (line, k * n / 4, (k + 1) * n / 4, bassNotes[k], 0.3f);

    Part loop;
    // By name alone this part reads as bass, so a chord in the result has to come from what the
    // audio holds.
    loop.name = "Bass Loop";
    loop.kind = PartKind::libraryLoop;
    transcribe::Options options;
    options.bpm = 120.0;
    // The chord's root has pitch class 49 % 12 = 1, the same as this key. The lowest allowed
    // pitch, 28, is below every note used, and five notes at once leaves room for the three that
    // sound.
    options.key = 1;
    options.lowest = 28;
    options.maxNotes = 5;

    const auto chordNotes = readTrackNotes (loop, chord.data(), n, rate, options);
    // Collects pitch classes, so a note found an octave too high or too low still counts. Notes
    // 49, 53 and 56 give 1, 5 and 8, the three looked for below.
    std::set<int> classes;
    for (const auto& note : chordNotes)
        classes.insert (note.pitch % 12);
    EXPECT_TRUE (classes.count (1) && classes.count (5) && classes.count (8)) << chordNotes.size() << " notes";
    // Finding the three classes isn't enough, as they could come one after another. More than half
    // has to count as chord for the loop to have kept its held notes.
    EXPECT_GT (chordShare (chordNotes), 0.5);

    const auto lineNotes = readTrackNotes (loop, line.data(), n, rate, options);
    // Makes sure the zero share checked next is measured on notes that were really found and not
    // on an empty list.
    ASSERT_FALSE (lineNotes.empty());
    EXPECT_EQ (chordShare (lineNotes), 0.0);

    // a composed bass part is always one note at a time
    Part bass;
    // Reads the very samples that gave chords above. Only the part differs, so the zero share
    // shows that a bass part is held to single notes even when its audio is a chord.
    bass.kind = PartKind::bass;
    EXPECT_EQ (chordShare (readTrackNotes (bass, chord.data(), n, rate, options)), 0.0);
}
