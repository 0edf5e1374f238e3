#pragma once

// The pure pieces of re-sounding a track: the beats a request covers, the notes kept inside them,
// new parts written on the song's chords, the built-in sound and the name the words choose, and
// how a track's audio is read as notes. Any thread.

#include "song/analysis/Transcribe.h"
#include "song/model/Chords.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline edits
{
/** A run of the song in beats, end exclusive. */
struct BeatRange
{
    double start = 0.0;
    double end = 0.0;
};

/** The beats count sections from first cover: the whole song without a range (first below 0,
    count below 1) or when first is past the last section; the last section counted is clamped to
    the song's. */
BeatRange resoundRange (const Song& song, int first, int count);

/** Whether a stored range limits the notes: one given, shorter than the song's sections, whose
    first section exists. */
bool rangeLimits (const Song& song, int first, int count);

/** The notes starting inside the range (with a millionth of a beat's slack), in their order, each
    shortened to end at the range's end at the latest. */
std::vector<Note> notesInRange (const std::vector<Note>& notes, BeatRange range);

/** What a new part on the song's chords plays. */
enum class ChordPart
{
    bassLine,    // the root two octaves below middle C on every beat
    arpeggio,    // the chord's tones up and back down in half beats
    blockChords, // the chord held for as long as it lasts
    hook,        // a melody from the hook writer (writeChordPart writes none)
};

/** A new part on chords given one per half bar (index h covers beats 2h to 2h + 2), over the half
    bars the range touches; equal neighbouring chords play as one, chords without harmony rest. */
std::vector<Note> writeChordPart (const std::vector<chords::Chord>& perHalfBar, BeatRange range, ChordPart style);

/** What a new part on the chords plays for the words: a bass line, a hook, block chords or an arpeggio. */
ChordPart chordPartFor (const juce::String& words);

/** The hook seed of the words: h = 31 h + code point over their characters, in 32 bits. */
juce::uint32 wordsHash (const juce::String& words);

/** The built-in sound the words ask for: the first row of the table whose words they contain. */
int soundForWords (const juce::String& words);

/** The name of a re-sounded track, from its words; "new sound" when nothing is left. */
juce::String resoundName (const juce::String& words);

/** How a track's audio is read as notes. */
enum class NoteReading
{
    bass,   // one note at a time, low
    melody, // a sung or played line
    chords, // several notes at a time
};

/** How the part's audio is read: bass (kind bass, "bass" in its name, or named "808"), melody
    (a vocal, a tuned part, or a name that says it is a line), else chords. */
NoteReading readingFor (const Part& part);

/** The share (0..1) of the sixteenths holding a note that hold two or more pitch classes at once:
    near 1 for sustained chords, 0 for a line. Notes start and last in beats. */
double chordShare (const std::vector<Note>& notes);

/** The notes of a track's mono audio, read as readingFor says with options (bpm, key, scale). A loop
    read as bass is read as chords first and kept so when it holds chords most of the time: a
    sustained chord loop from a bass folder keeps its chords' notes, not only their root. */
std::vector<Note> readTrackNotes (const Part& part, const float* mono, int n, double sampleRate, transcribe::Options options);
} // namespace sv::song::edits
