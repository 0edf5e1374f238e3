#pragma once

// The one table of note names by pitch class, for every text that names a key or a note: saved plans,
// descriptions and svtool's output all spell them with sharps. Flats are only ever read.

#include <juce_core/juce_core.h>

#include <array>

namespace sv::inline base
{
inline constexpr std::array<const char*, 12> noteNames{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
inline constexpr std::array<const char*, 12> flatNoteNames{ "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

/** The name of a pitch class; any whole number is taken modulo 12 (so -1 is B). */
constexpr const char* noteNameOf (int pitchClass)
{
    return noteNames[(size_t) (((pitchClass % 12) + 12) % 12)];
}

/** The pitch-class name of a MIDI note: "C" .. "B", negatives wrapped. Any thread. */
inline juce::String noteName (int note)
{
    return noteNameOf (note);
}

/** A MIDI note with its octave, note / 12 - 1: 60 reads "C4". Any thread. */
inline juce::String noteWithOctave (int note)
{
    return noteName (note) + juce::String (note / 12 - 1);
}
} // namespace sv::base
