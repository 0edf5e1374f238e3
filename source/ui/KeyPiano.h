#pragma once

// The sound page's key piano: seventeen letter keys play seventeen semitones from middle C, 'z' and
// 'x' shift the octave, and each key ends the very note it started. Pure functions over the
// keyboard's state, which the caller passes in as a query. Any thread.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sv::ui::keys
{
/** The piano's row: the character at index i plays 60 + i before the octave shift. */
inline constexpr const char* pianoRow = "awsedftgyhujkolp;";
inline constexpr int pianoKeys = 17;
inline constexpr int lowestOctave = -3, highestOctave = 3;

/** A key character to the note it started; holds exactly the piano keys sounding. */
using HeldKeys = std::map<int, int>;

/** Whether the key of a key code is held down now. */
using KeyIsDown = std::function<bool (int keyCode)>;

/** The piano as the editor keeps it between key changes. */
struct Piano
{
    int keyboardOctave = 0; // the octave shift, -3..+3
    HeldKeys heldKeys;
    KeyIsDown keyIsDown; // the keyboard's state (tests put their own)
};

struct NoteEvent
{
    int note = 0;
    bool on = false;
    bool operator== (const NoteEvent&) const = default;
};

struct PianoStep
{
    std::vector<NoteEvent> events;
    HeldKeys held;
};

/** The note of the row's index at an octave shift, within 0..127. */
int pianoNote (int index, int octave);

/** The octave after a plain key on the sound page: 'x' one up, 'z' one down, within -3..+3; none
    for any other key (lower case expected). */
std::optional<int> octaveAfter (int octave, juce::juce_wchar key);

/** One key-state change. On the piano page each row key that went down (itself or its upper-case
    key, so Shift and Caps Lock still play) starts its note and each held key that came up ends the
    note it started, in row order; on any other page every held note ends. */
PianoStep pianoStep (bool pianoPage, int octave, const HeldKeys& held, const KeyIsDown& isDown);
} // namespace sv::ui::keys
