#pragma once

namespace sv::song::inline model::chords
{
/** One chord of a progression. A record without harmony has valid false, root and bass 0,
    every flag false and a seventh interval of 10. */
struct Chord
{
    bool valid = false;
    int root = 0; // pitch class
    bool minor = false;
    bool diminished = false;
    bool seventh = false;  // the seventh sounds
    int seventhSemis = 10; // semitones above the root: 10 or 11
    int bass = 0;          // pitch class of the bass note
    double start = 0.0;    // beats from the song start
    double length = 0.0;   // beats

    bool operator== (const Chord&) const = default;
};
} // namespace sv::song::model::chords
