#pragma once

// The piano roll's rules as pure functions: its rows and hit test, the song's key and the in-key
// steps, the drag maths of moves and stretches, the computer-keyboard piano, how long a heard note
// lasts, the pitch window, the hint line and the note names. Beats are quarter notes. Any thread.

#include "song/job/SongJobStatus.h"
#include "ui/pages/track/GridRules.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ui::notes
{
using Notes = grid::Notes;

inline constexpr int keysRight = 64;          // the piano keys' column ends where the note area starts
inline constexpr int noteTop = 102;           // the note area's top (the frame's bands above it)
inline constexpr float addedVelocity = 0.85f; // notes added with the mouse, and how they are heard
inline constexpr double minCommitLength = 0.05;

/** Where rows and beats lie in a roll of a given size: the note area (64, 102, W, H), rows of r
    pixels, R' whole rows (at least 4), pitch lowestPitch at the bottom. */
struct Layout
{
    int width = 0;       // W
    float height = 0.0f; // H
    float row = 8.0f;    // r
    int rows = 4;        // R'
    int lowestPitch = 36;
    grid::View view;

    float rowTop (int pitch) const { return (float) noteTop + height - (float) (pitch - lowestPitch + 1) * row; }
    /** The pitch of the row under y (rows continue past the area's edges). */
    int pitchAt (float y) const;
    float xOf (double beat) const;
    double beatAt (float x) const;
    /** Whether y lies inside the note area (top inclusive, bottom exclusive). */
    bool inNoteArea (float y) const { return y >= (float) noteTop && y < (float) noteTop + height; }
};

/** The layout of a roll w by h pixels. */
Layout layout (int w, int h, grid::View view, int lowestPitch);

/** The row height of a note area H pixels high, 8 to 16, and its whole rows, at least 4. */
float rowHeight (float noteHeight);
int wholeRows (float noteHeight);

/** The note under a point, the last in the list first; -1 for none. onEnd: on its end zone. */
struct NoteHit
{
    int index = -1;
    bool onEnd = false;
};
NoteHit noteAt (const Notes& notes, const Layout& at, juce::Point<float> point);

/** Every note whose rectangle meets the one spanned by two corners (an empty one meets none). */
std::vector<size_t> lassoed (const Notes& notes, const Layout& at, juce::Point<float> a, juce::Point<float> b);

//==================================================================================================
// The song's key.

/** Whether pitch lies in the major or minor scale above songKey (0 C to 11 B). */
bool inScale (int pitch, int songKey, bool minor);
/** The pitch an added note takes: p when in the key, else p + 1 when that is, else p - 1. */
int toKey (int pitch, int songKey, bool minor);
/** A moved pitch outside the key goes one more semitone in the move's direction (+1 or -1) when that
    one is in the key and in 0..127, else one back; a pitch in the key stays. */
int keyStep (int pitch, int direction, int songKey, bool minor);
/** How many notes lie outside the key. */
int outsideKey (const Notes& notes, int songKey, bool minor);

//==================================================================================================
// Drags and new notes.

/** A beat offset in whole grid steps, halves away from zero, as beats. */
double snappedOffset (double beats, int stepsPerBeat);
/** The start of a note added at beat: snapped down to the grid. */
double addedStart (double beat, int stepsPerBeat);
/** The length of a note added at start: newLength, cut at the song's end, at least one step. */
double addedLength (double start, double newLength, double songBeats, int stepsPerBeat);
/** A moved start: within [0, song beats - one step]. */
double movedStart (double from, double offset, double songBeats, int stepsPerBeat);
/** A moved pitch: p rows from the pitch it had, in 0..127, then the key step in p's direction while
    inKey; p 0 gives the pitch back unchanged. */
int movedPitch (int from, int rows, bool inKey, int songKey, bool minor);
/** A stretched (or drawn) length: at least half a step, at most what is left of the song after start. */
double stretchedLength (double length, double start, double songBeats, int stepsPerBeat);

/** The pitch window after a vertical wheel of dy: dy x 5 (smooth) or x 6 (stepped) rows gathered in
    rest, its whole part moving lowestPitch within [0, 127 - rows]. */
struct RowScroll
{
    int lowestPitch = 36;
    double rest = 0.0;
};
RowScroll scrollRows (RowScroll from, float dy, bool smooth, int rows);
/** lowestPitch held so that rows rows fit under 127. */
int clampLowest (int lowestPitch, int rows);
/** The lowest pitch that centres a roll h pixels high on the notes (36 or 60 without notes). */
int centredLowest (const Notes& notes, bool is808, int h);

//==================================================================================================
// The computer-keyboard piano and hearing.

/** The piano keys' position of a lower-case key in "awsedftgyhujkolp;", -1 for none. */
int pianoKey (juce::juce_wchar key);
/** The octave the piano starts at: 2 for an 808 part, else 4. */
int startOctave (bool is808);
/** The octave after z (-1) or x (+1), in 0..7; one not chosen yet (-1) starts from startOctave. */
int steppedOctave (int octave, int direction, bool is808);
/** The pitch of piano key index in octave, in 0..127. */
int pianoPitch (int index, int octave);
/** How long a note of beats is heard at the song's tempo (40 bpm at least): 0.12 to 1.2 s. */
double hearSeconds (double beats, double songBpm);

//==================================================================================================
// Texts, opening and committing.

/** A note's name: "C3" for 60, "C1" for 36, "C-2" for 0. */
const juce::String& noteText (int pitch);

/** The hint line's own text (its count of notes outside the key first) and whether it warns. */
struct Hint
{
    juce::String text;
    bool warns = false;
};
Hint hint (int outside);

/** Whether a part opens in the piano roll: a valid MIDI part, or a melodic or bass part with notes
    that is neither a vocal nor a layer. */
bool opensInRoll (const sv::song::job::PartView& view);

/** The notes as the song job takes them: starts at least 0, lengths at least 0.05 beats. */
Notes committed (Notes notes);

/** The indices of notes by start (ties in list order), written into order (its room reused). */
void sortByStart (const Notes& notes, std::vector<size_t>& order);
} // namespace sv::ui::notes
