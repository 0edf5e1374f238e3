#pragma once

// A song's notes as a Standard MIDI File (format 1, 960 ticks per quarter note): a first track with
// the title, tempo, 4/4, mode and section markers, then one track per song track, drums on channel
// 10. The stored notes go in as they are: no transposition, groove or audio processing.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline model
{
inline constexpr int midiTicksPerQuarter = 960;

/** One note as the MIDI file holds it, in ticks. */
struct MidiNote
{
    int key = 0;
    juce::uint8 velocity = 0;
    double on = 0, off = 0;
};

/** A track's notes as MIDI notes in start order: hits of one key at one tick merged into one (the
    loudest, the longest), a note cut where its key strikes again, and every note at least one tick
    long, so each note-off follows its own note-on. Any thread. */
std::vector<MidiNote> midiNotes (const std::vector<Note>& notes);

/** The MIDI file of the song, built in memory. Pitches outside 0..127 are clamped, velocities
    limited to 6..127, and every note lasts at least one tick, so no note-off comes before its note-on. Any thread. */
juce::MidiFile songMidi (const Song& song);

/** Writes songMidi to `file`, replacing it only once the whole file is written. False when it
    cannot be written. Any thread. */
bool writeMidi (const Song& song, const juce::File& file);
} // namespace sv::song::model
