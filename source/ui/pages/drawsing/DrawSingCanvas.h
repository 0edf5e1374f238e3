#pragma once

// Draw & sing's note canvas as pure functions, so every pointer gesture and the painting share one
// frame: where the roll, its rows and its beats lie for the page's size and view, each note's
// rectangle, the six expression handles of the current note, the hit tests, the zoom, the captions,
// the handle labels, the rows in the song's key, the message line and the sung take's outline and
// pitch line inside a note. Any thread.

#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <set>
#include <vector>

namespace sv::ui::drawsing
{
inline constexpr int canvasRows = 32;
inline constexpr float gridLeft = 62.0f, rollTop = 70.0f;
inline constexpr int handleCount = 6;
inline constexpr float minHandleNoteWidth = 24.0f; // a narrower current note shows no handles

/** The canvas's frame for a page of width by height and a view of the roll. */
struct Canvas
{
    float areaWidth = 0.0f, areaHeight = 0.0f; // the roll's surroundings, from (18, 16)
    float areaRight = 18.0f, areaBottom = 16.0f;
    float gridWidth = 0.0f;  // from gridLeft to areaRight
    float rollHeight = 0.0f; // from rollTop
    float rowHeight = 0.0f;  // rollHeight / 32
    int topPitch = 79;
    double viewStart = 0.0, viewBeats = 16.0;

    /** The x of beat b (beats from the section's start); the view's fraction in double. */
    float beatX (double beat) const;
    /** The top of pitch's row. */
    float rowTop (int pitch) const;
};

Canvas canvasFor (int width, int height, int topPitch, double viewStart, double viewBeats);

/** A note's body: from its start to its end (at least 4 px wide), inside its row with 1 px kept
    above and below. */
juce::Rectangle<float> noteRect (const Canvas& canvas, const Note& note);

/** Handle k's 11 x 11 square around a note's rectangle: left, middle and right, above (0-2) or
    below (3-5). */
juce::Rectangle<float> handleSquare (juce::Rectangle<float> note, int k);

using HandleSquares = std::array<juce::Rectangle<float>, handleCount>;

/** The handle squares of the note selected names: all empty unless it names a note still as sung
    in take and at least 24 px wide. */
HandleSquares handleSquares (const Canvas& canvas, const std::vector<Note>& notes, int selected, const std::vector<Note>& take);

/** The first handle whose square grown by 3 px holds point (left and top edges in, right and bottom
    out); -1 for none. */
int handleAt (const HandleSquares& squares, juce::Point<float> point);

/** The last note (the one drawn on top) whose rectangle grown by 2 px left and right holds point;
    -1 for none. */
int noteAt (const Canvas& canvas, const std::vector<Note>& notes, juce::Point<float> point);

/** The row's pitch at y, held to the 32 rows; topPitch on a canvas without rows. */
int pitchAt (const Canvas& canvas, float y);

/** The view after a zoom by factor around anchor (a canvas x; negative: the grid's middle): the span
    held to 2..64 beats, the beat under the anchor kept there, the start within the section and on a
    quarter beat. A canvas without a grid keeps its view. */
struct View
{
    double start = 0.0, beats = 16.0;
};
View zoomed (const Canvas& canvas, double factor, float anchor, double sectionBeats);

/** "BARS 1 TO 4", or "BAR 2" when the view lies in one bar; bars of the section counted from 1. */
juce::String rangeCaption (double viewStart, double viewBeats);

/** The grid's step: quarter beats while at most 8 beats show, else whole beats. */
double gridStep (double viewBeats);
/** The grid line's white: bar lines 0.16, beats 0.07, the others 0.03. */
float gridLineAlpha (double beat);

/** Handle k's value on note: drift in, fine pitch, drift out, gain, vibrato amount, formant. */
float handleValue (const Note& note, int k);
/** What handle k's label says for note (halves rounded to even). */
juce::String handleLabel (const Note& note, int k);

/** Where handle k's label goes for its square, its text width in the label's font and the area's
    right edge: above the top row's squares, below the bottom row's, kept from x 64 to 2 px inside
    the area. */
juce::Rectangle<float> handleLabelBox (juce::Rectangle<float> square, int k, float textWidth, float areaRight);

/** Whether the current note is picked: the note selected names alone when its id is not among
    picked, else those whose ids are. */
bool isPicked (const std::vector<Note>& notes, int selected, const std::set<int>& picked, int index);

/** Whether pitch lies in the song's key: the natural minor's steps from key, or from key + 9 for a
    major key. */
bool inScale (int pitch, int key, bool minor);

/** "C" and the octave on a C row (MIDI 60 is "C4"); empty on other rows. */
juce::String octaveLabel (int pitch);

/** Whether a key-column key is black (pitch classes 1, 3, 6, 8 and 10). */
bool blackKey (int pitch);

/** The message line: the collector's line when it has one, else the page's; while the helper is not
    up, why the notes can't be sung on this machine. */
juce::String messageText (const juce::String& status, const juce::String& autoAddStatus, bool helperUp, bool appleSilicon, bool windows);
/** Whether the message line is a warning (it says something didn't work, or why there is no helper). */
bool messageIsWarning (const juce::String& text);

/** The sung take inside a still-as-sung note: its loudness outline and its pitch line. */
struct SungShapes
{
    juce::Path outline, pitch;
};
/** rect is note's rectangle, sung its counterpart in the take, bpm the take's tempo and the frames
    its 200 a second of level (0..1) and pitch (MIDI, 0 unvoiced). The pitch line follows the note
    to its row and fine pitch, with the expression lanes applied near the sung pitch. */
SungShapes sungShapes (const Canvas& canvas, juce::Rectangle<float> rect, const Note& note, const Note& sung, double bpm,
                       const std::vector<float>& levelFrames, const std::vector<double>& pitchFrames);
} // namespace sv::ui::drawsing
