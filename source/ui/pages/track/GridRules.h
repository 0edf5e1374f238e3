#pragma once

// The time axis, loop range, copies, clears and undo copies the drum grid and the piano roll share,
// as pure functions over the notes, the sections and the view. Beats are quarter notes, a bar is four.
// Any thread.

#include "audio/instruments/LiveDrums.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::grid
{
using Notes = std::vector<sv::song::Note>;
using Sections = std::vector<sv::song::Section>;

inline constexpr double startSlack = 0.000001; // a note starting this close before a range's edge counts as inside
inline constexpr int maxUndo = 60;
inline constexpr double minViewBeats = 2.0;

/** A half-open beat range [a, b). */
struct Range
{
    double a = 0.0, b = 0.0;
    bool operator== (const Range&) const = default;
};

/** The visible stretch of the time axis. */
struct View
{
    double start = 0.0, beats = 16.0;
    bool operator== (const View&) const = default;
};

/** The song's beats: bars of four, at least one bar. */
double songBeats (int bars);

/** The range play, copy and clear act on: the picked bars when there are some, else the bars in view
    (a bar whose start is cut off by at most a beat counts) held to 8 bars and the song. */
Range loopRange (double pickStart, double pickEnd, View view, double songBeats);

/** Whether start lies in the range, with the slack before both edges. */
bool startsIn (double start, Range range);

/** The view held inside the song: 2 beats to the song's length, starting within it. Non-finite
    values fall back to the whole song's start. */
View clampView (View view, double songBeats);

/** The view zoomed by factor about beat u (which stays at the same place on screen), then clamped. */
View zoomAbout (View view, double factor, double u, double songBeats);

/** The beat at pixel column x of a grid gridWidth wide starting at left; view.start when the grid
    has no width. */
double beatAt (float x, int left, int gridWidth, View view);
/** The pixel column of beat. */
float xOf (double beat, int left, int gridWidth, View view);

/** The audition pattern of the notes starting in range, in the notes' order: drum hits have no
    length and start within [a, b - 0.0001]; melodic notes are cut at b. */
std::vector<LiveDrums::Hit> loopHits (const Notes& notes, Range range, bool drums);

/** Removes the notes starting in range, keeping the others' order. */
void clearRange (Notes& notes, Range range);

/** A section's kind: its name without trailing digits and spaces ("chorus 2" is a "chorus"). */
juce::String sectionKind (const juce::String& name);

/** The index of the last section holding bar, -1 for none. */
int sectionAtBar (const Sections& sections, int bar);
/** The index of the first section holding beat, -1 for none. */
int sectionAtBeat (const Sections& sections, double beat);
/** A section's beats. */
Range sectionRange (const sv::song::Section& section);

/** Copies the notes of the range's block to the rest of its section, or with everyKind to every
    section of the same kind too, in the same phase; cutLengths keeps copies inside their block.
    False, and nothing changed, when no section holds the range's first bar. */
bool copyAcross (Notes& notes, const Sections& sections, Range range, bool everyKind, bool cutLengths);

/** Pushes a copy of notes, dropping the oldest past 60. */
void pushUndo (std::vector<Notes>& undo, const Notes& notes);
/** Takes the newest copy into notes; false when there is none. */
bool popUndo (std::vector<Notes>& undo, Notes& notes);

/** The pick after a press on section index of the section strip. */
Range pickSection (Range pick, const sv::song::Section& section);

/** The bar's first beat under beat, held inside the song. */
double barStartAt (double beat, double songBeats);

/** The next grid resolution of the grid button: drums 4, 8, 2; the piano roll 4, 8, 1, 2. */
int nextStepsPerBeat (int stepsPerBeat, bool drums);
/** The grid button's text for a resolution ("1/16"). */
juce::String gridText (int stepsPerBeat);

/** Every how many bars the ruler numbers a bar that is barWidth pixels wide. */
int barNumberEvery (double barWidth);

/** The left column's label of the ruler: "BARS 3-5", "BARS 3" or "SONG". */
juce::String pickLabel (double pickStart, double pickEnd);

/** Milliseconds from since to at on the millisecond counter; negative when since is later (a stamp
    taken after the tick that asks). */
int elapsedMs (juce::uint32 since, juce::uint32 at);

/** A velocity moved by step, held to [0.1, 1]. */
float stepVelocity (float velocity, float step);
} // namespace sv::ui::grid
