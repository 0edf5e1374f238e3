#pragma once

// The MIDI files a DAW takes the song from, built in memory (type 1, 960 ticks a quarter note,
// 4/4): the song MIDI file (a conductor with tempo, metre, key and section markers, a track per
// played part, the chords and bass the loops play), the locator file (sections as markers and cue
// points) and the chords-and-bass file. Pure: a song and its chords in, bytes out.

#include "song/model/Chords.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace sv::song::inline model
{
/** True when a file can be made for a tempo: above 0 and finite. */
bool handoffTempoUsable (double bpm);

/** Microseconds per quarter note: 60000000 / bpm truncated, kept within 1..0xFFFFFF. */
int tempoMicroseconds (double bpm);

/** A note's velocity as a MIDI byte: 127 x the velocity kept within 0.05..1, halves to even. */
int handoffVelocity (float velocity);

/** A section's name as markers show it: the first character in upper case. */
juce::String sectionDisplayName (const std::string& name);

/** True when a part plays a library loop, so the song MIDI file carries the loops' chords. */
bool hasLoopPart (const Song& song);

/** The song MIDI file: the conductor (title, tempo, 4/4, key mode, a marker per section, the end
    at the song's last bar), a track per part with notes that is neither a loop nor the transitions
    (drums on channel 10, the rest on 1), and with a loop part the tracks "chords (from your loops)"
    and "bass (from your loops)" made from loopChords. Empty when the tempo is not usable. Any thread. */
juce::MemoryBlock handoffSongMidi (const Song& song, const std::vector<chords::Chord>& loopChords);

/** The locator file: one track named title + " sections" with tempo, 4/4, key mode and per section
    a marker and a cue point with its display name. Empty when the tempo is not usable. Any thread. */
juce::MemoryBlock handoffLocatorMidi (const Song& song);

/** The chords-and-bass file: a conductor named title + " - chords" with tempo, 4/4 and a marker
    per valid chord holding its name, then the tracks "chords" and "bass". Empty when the tempo is
    not usable. Any thread. */
juce::MemoryBlock handoffChordsMidi (const Song& song, const std::vector<chords::Chord>& progression);
} // namespace sv::song::model
