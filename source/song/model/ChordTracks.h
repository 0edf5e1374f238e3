#pragma once

// A chord progression as MIDI: voiced chords near the middle of the keyboard, a bass note an
// octave or two below, and optionally a marker naming each chord. Ticks at 960 per beat.

#include "song/model/Chords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline model::chords
{
/** The last tick a MIDI file can reach: delta times are at most four 7-bit groups. */
inline constexpr double lastMidiTick = 0x0FFFFFFF;

/** The chord's pitch classes: root, third, fifth and, with a seventh, the seventh. Any thread. */
std::vector<int> pitchClasses (const Chord& chord);

/** The chord's name: "-" when not valid; else the root's note name, "dim" or "m", "maj7" (a major
    chord with a major seventh) or "7", and "/" with the bass's name when it differs. Any thread. */
juce::String name (const Chord& chord);

/** Appends every valid chord's notes to chordTrack (channel 1, velocity 89), its bass note to
    bassTrack (channel 2, velocity 102, notes 36 to 47) and, when markerTrack is given, a marker
    with its name; then sorts both note tracks (stably) and pairs their notes. Each chord is voiced
    within 6 semitones of the middle note of the one before (64 at first) and kept in 52..76; two
    tones kept on one key sound once. A chord ends one tick before its end beat but always at
    least a tick after its start; chords of no length, before the song start, past lastMidiTick or
    of non-finite times are left out. Any thread. */
void chordTracks (const std::vector<Chord>& progression, juce::MidiMessageSequence& chordTrack, juce::MidiMessageSequence& bassTrack,
                  juce::MidiMessageSequence* markerTrack);
} // namespace sv::song::model::chords
