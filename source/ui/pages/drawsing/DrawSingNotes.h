#pragma once

// Draw & sing's notes as data, without a window: their JSON form in "draw-sing.json", the text key by
// which the page sees that they changed, the save signature, and whether a note is still as sung.
// Pure functions. Any thread.

#include "song/compose/LyricMelody.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::drawsing
{
using Note = sv::song::lyricmelody::Note;

/** The lanes' ranges, as the editing code clamps to them and the file reader holds them. */
inline constexpr float minGain = -24.0f, maxGain = 12.0f;        // dB
inline constexpr float maxRingOn = 1500.0f;                      // ms; -1 is "as sung"
inline constexpr float maxFinePitch = 50.0f;                     // cents, either way
inline constexpr float maxDrift = 1.0f, maxVibratoAmount = 1.0f; // either way
inline constexpr float maxFormant = 6.0f;                        // semitones, either way
inline constexpr double minLength = 1.0 / 64.0;                  // beats
inline constexpr int maxNoteId = 1 << 30;                        // keeps id + 1 and nextId in an int

/** Whether a note's five expression lanes are written: when any of them is off its neutral value. */
bool hasLanes (const Note& note);

/** The array of note objects "draw-sing.json" keeps: "b", "l", "p", "w", "s", "v", "sl", "id", "g",
    "r" always, "st" above 0, then "fc", "di", "do", "va", "fm" all five or none. */
juce::var notesToVar (const std::vector<Note>& notes);

/** The notes of such an array; none when value is no array. A missing key reads as its default
    (0, empty, false; "r" -1). Elements that are no object or hold a non-finite number are dropped;
    the rest are held to what the page can draw and render: start 0 and up, length 1/64 beat and up,
    pitch 0..127, each lane within its range, straighten 0..1, ring-on -1 or 0..1500. */
std::vector<Note> notesFromVar (const juce::var& value);

/** The notes' change key: section, ":", voice, ":", then per note start, length, pitch, word, hold,
    vibrato, slide, gain, ring-on, straighten, fine pitch, drift in, drift out, vibrato amount and
    formant joined by ",", each note closed by ";". Numbers as juce::String (double) writes them (six
    significant digits); ids are left out. */
juce::String noteKey (int section, const juce::String& voice, const std::vector<Note>& notes);

/** What the state file's writer compares: key, "|", the lyrics, "|", the job token. */
juce::String saveSignature (const juce::String& key, const juce::String& lyrics, const juce::String& token);

/** Whether two notes are sung alike: word (as text), hold, vibrato (a NaN differs) and slide equal. */
bool sungAlike (const Note& note, const Note& sung);

/** Whether note is still as sung: the take holds a note of its id that is sung alike. */
bool stillAsSung (const Note& note, const std::vector<Note>& take);

/** The canvas's top row for notes: the highest pitch + 4 within 67..88, 67 without notes. */
int topPitchFor (const std::vector<Note>& notes);
} // namespace sv::ui::drawsing
