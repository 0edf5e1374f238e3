#pragma once

// A song's notes as a Standard MIDI File (format 1, 960 ticks per quarter note): a first track with
// the title, tempo, 4/4, mode and section markers, then one track per song track, drums on channel
// 10. The stored notes go in as they are: no transposition, groove or audio processing.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline model
{
inline constexpr int midiTicksPerQuarter = 960;

/** The MIDI file of the song, built in memory. Pitches outside 0..127 are clamped, velocities
    limited to 6..127, and every note lasts at least one tick, so no note-off comes before its note-on. Any thread. */
juce::MidiFile songMidi (const Song& song);

/** Writes songMidi to `file`, replacing it only once the whole file is written. False when it
    cannot be written. Any thread. */
bool writeMidi (const Song& song, const juce::File& file);
} // namespace sv::song::model
