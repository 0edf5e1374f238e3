#pragma once

// The role of a song's track. Song files store the numbers, so they never change; a number outside
// the list read from a file stays as it was read and plays as an ordinary synth track.

namespace sv::song::inline model
{
enum class PartKind : int
{
    chords = 0,
    lead = 1, // the written melody, and every track added later: hooks, vocals, chops, takes, MIDI
    sparkle = 2,
    pad = 3,
    bass = 4, // a bass line or an 808
    drums = 5,
    libraryLoop = 6, // a loop from the sample library
    transitions = 7, // one-off effect hits between sections
};
} // namespace sv::song::model
