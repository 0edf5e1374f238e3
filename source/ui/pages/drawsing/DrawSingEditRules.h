#pragma once

// Draw & sing's editing decisions as pure functions: the snap step, a drawn note, a stretch, a move
// held inside the pitches and the section, the duplicate's copies, where a split cuts, the expression
// lanes' drags, the marker, the wheel, the undo history's limit, the words new notes get and what a
// key does. Any thread.

#include "ui/pages/drawsing/DrawSingCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace sv::ui::drawsing
{
inline constexpr int lowestPitch = 36, highestPitch = 88; // where moved notes stay
inline constexpr double maxNoteLength = 16.0;             // beats a stretch reaches at most
inline constexpr float stretchEdge = 7.0f;                // px from a note's right edge that stretch
inline constexpr size_t undoLimit = 200;

/** The step notes snap to: a 32nd note while at most 8 beats show, else a 16th. */
double snapStep (double viewBeats);

/** value rounded to the nearest multiple of step, halves away from zero. */
double snapped (double value, double step);

/** The beat under canvas x (the grid's width taken as 0 or more). */
double beatAt (const Canvas& canvas, float x);

/** A note drawn at beat: its start on the grid's double step below, 0.5 beat long zoomed in and 1
    beat otherwise, every expression neutral. */
Note drawnNote (double beat, int pitch, const juce::String& word, int id, double step);

/** A stretched note's length: to the beat under the mouse on the grid, one step to 16 beats. */
double stretchedLength (double beat, double start, double step);

/** Where a move's notes start and lie (by id), and their lengths now. */
struct MoveOrigin
{
    double start = 0.0, length = 0.0;
    int pitch = 60;
};
struct Move
{
    double dt = 0.0;
    int dp = 0;
};
/** A move by dBeat (snapped to step) and dPitch held so every note stays within 36..88 and inside the
    section; a group that can't move one way doesn't. */
Move clampedMove (const std::vector<MoveOrigin>& origins, double dBeat, int dPitch, double step, double sectionBeats);

/** The ids of the selection: the current note alone when it isn't picked, else the picked notes. */
std::set<int> selectionOf (const std::vector<Note>& notes, int selected, const std::set<int>& picked);

/** Whether the pick rectangle band (its corners in any order) catches note rectangle rect: a strict
    overlap, with neither empty. */
bool bandCatches (juce::Point<float> from, juce::Point<float> to, juce::Rectangle<float> rect, float rowHeight);

/** How far a duplicate moves: the span from first to last on the grid, rounded up, one step at least. */
double duplicateShift (double first, double last, double step);

/** The copies a duplicate makes of the notes selection names, in notes' order: those that start
    inside the section, cut at its end, with new ids from nextId. */
std::vector<Note> duplicatesOf (const std::vector<Note>& notes, const std::set<int>& selection, double step, double sectionBeats,
                                int& nextId);

/** Where a split cuts: the note's index and the offset from its start; or the message why not. */
struct Cut
{
    int index = -1;
    double offset = 0.0;
    juce::String problem;
};
/** underMouse is the note under the mouse inside the roll (-1 none) and mouseBeat the beat there;
    else the marker decides, else the current note is cut in its middle. */
Cut splitCut (const std::vector<Note>& notes, int selected, int underMouse, double mouseBeat, double markerBeat);

/** The second part of note cut at offset: it holds the word on, without vibrato or slide. */
Note secondPart (const Note& note, double offset, int id);

/** An expression lane: its range and its change per pixel dragged. */
struct Lane
{
    float lowest, highest, perPixel;
};
Lane lane (int k);
using LaneValues = std::array<float, handleCount>;
LaneValues laneValues (const Note& note);
void setLane (Note& note, int k, float value);
/** Lane k dragged from origin by dy px up (a fifth as much with fine), within its range. */
float laneDragged (int k, float origin, float dy, bool fine);

/** The marker for beat b: on the grid's double step with snap, within the section. */
double markerFor (double beat, bool snap, double step, double sectionBeats);

/** Rows the wheel turns by: whole rows out of accum after adding deltaY (× 20 smooth, × 8 notched);
    what is left stays in accum. */
int wheelRows (float& accum, float deltaY, bool smooth);

/** The view's first beat after scrolling sideways by d, within the section. */
double scrolledStart (double viewStart, double viewBeats, double d, double sectionBeats);

/** Pushes point onto undo, dropping the oldest past 200, and empties redo. */
void pushUndoPoint (std::vector<std::vector<Note>>& undo, std::vector<std::vector<Note>>& redo, std::vector<Note> point);

/** The words of lyrics: its sung lines split at spaces and tabs, empty pieces dropped. */
juce::StringArray wordsOf (const juce::String& lyrics);
/** The word a new note gets: the word at the notes' count, else "la". */
juce::String nextWordOf (const juce::StringArray& words, int noteCount);

/** What a key does on the canvas; none lets it travel on to the editor. */
enum class KeyAction
{
    none,
    deleteSelection,
    dropPick,
    duplicate,
    pickAll,
    undo,
    redo,
    split,
    hold,
    slide,
    straighten,
    vibrato
};
KeyAction keyAction (const juce::KeyPress& key, bool hasSelection);
} // namespace sv::ui::drawsing
