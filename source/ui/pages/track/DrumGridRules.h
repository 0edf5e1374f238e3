#pragma once

// The drum grid's rules as pure functions: its rows of drum voices, the hits in a cell, the hits the
// keys and pads record into the loop, the song's feel applied to the audition loop, the feel button's
// texts and steps, and the kit worker's notes and gain. Beats are quarter notes. Any thread.

#include "ui/pages/track/GridRules.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace sv::ui::drums
{
using Notes = grid::Notes;

inline constexpr float newHitVelocity = 0.8f; // a hit added with the mouse, and how loud it is heard

/** A known drum voice: its note, its row label and the computer key that plays it. */
struct KnownRow
{
    int note;
    const char* label;
    char key;
};

/** The known rows in their display order, top to bottom (crash first, kick last). */
const std::vector<KnownRow>& knownRows();

/** A row's label: the known voice's name, else "NOTE " + the note. */
juce::String rowLabel (int note);
/** The upper-case key that plays a row's note, 0 for none. */
char rowKey (int note);

/** The rows of a drum part, top to bottom: the known rows among the notes used, the kit's voices
    and 36, 38, 39, 42, 46, in the known order, under every other note of that set, highest topmost. */
std::vector<int> buildRows (const Notes& notes, const std::map<int, juce::String>& kit);

/** Adds note as a row when it is not one yet, then sorts every row by descending note; false when
    it was a row already (nothing moves). */
bool addRow (std::vector<int>& rows, int note);

/** The grid step under beat (a hair of slack so a beat on a step's edge is that step). */
int stepAt (double beat, int stepsPerBeat);

/** The indices of note's hits that start in step. */
std::vector<size_t> hitsIn (const Notes& notes, int note, int step, int stepsPerBeat);

/** A cell on: a new hit unless one is there; off: every hit of the cell erased. True when the
    notes changed. */
bool setCell (Notes& notes, int note, int step, int stepsPerBeat, bool on);

/** The hit a played pad hit (note, velocity, beat p) records into the loop range: snapped to the
    grid, wrapped into the loop (the loop's last half step lands on its first), empty when the same
    note already starts within half a step there or the beat is not a number. */
std::optional<sv::song::Note> takenHit (const Notes& notes, int note, float velocity, double p, grid::Range loop, int stepsPerBeat);

/** The audition loop's hits of range with the song's groove: swing, late snares and kicks, hat
    accents and a humanising that is the same for the same note at the same place; every start kept
    within [a, b - 0.0001]. Without a valid groove or with amount 0 only the start is kept in. */
std::vector<LiveDrums::Hit> feelHits (const Notes& notes, grid::Range range, const sv::song::Groove& feel, double songBpm);

/** The feel button's text: "feel: straight" or "feel 150%". */
juce::String feelText (float amount);
/** The feel button's tooltip from the groove's swing and snare. */
juce::String feelTooltip (const sv::song::Groove& feel);
/** The tooltip before the song's feel was first shown. */
juce::String feelTooltipBefore();
/** The feel button's next amount: 0, 0.5, 1, 1.5 and round again; anything else 0.5. */
float nextFeelAmount (float amount);

/** The drum note a lower-case computer key plays (z x c a s d q w e), -1 for none. */
int keyNote (juce::juce_wchar key);

/** The notes the kit worker renders, ascending: the part's notes, and its own kit's voices, else the
    song's drum samples' voices and the nine known ones. */
std::vector<int> kitNotes (const sv::song::Part& part, const std::map<int, juce::String>& songSamples);

/** The loudest hit the part plays: per note used, the peak of its rendered hit times its loudest
    velocity, the largest of them; peaks holds what each note's render peaked at. */
double expectedLevel (const Notes& notes, const std::map<int, float>& peaks);

/** The kit's gain, so its loudest hit matches the stem: stem peak / expected level held to
    [0.05, 8], or 0.6 when either is silent or unknown. */
float kitGain (double expectedLevel, double stemPeak);
} // namespace sv::ui::drums
