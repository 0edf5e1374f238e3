#pragma once

// The second stage of writing a song: the chords, melody, sparkle, pad, bass and drum parts over
// the plan, sections and progressions of the first stage.

#include "song/compose/SongPlan.h"

namespace sv::song::inline compose
{
/** Built-in sounds the composer picks from (the live instrument's bank). */
enum Sound
{
    glass = 0,
    choir = 1,
    feltPiano = 2,
    musicBox = 3,
    nylonGuitar = 4,
    tapeStrings = 5,
    vaporSynth = 6,
    rhodes = 7,
    kalimba = 8,
    vibes = 9,
    ocarina = 10,
    celesta = 11,
    harp = 12,
    marimba = 13,
    melodica = 14,
    organ = 15,
    cello = 16,
    automaticSound = 18
};

/** True for the struck or plucked sounds, which want a sustained melody over them. */
bool isStruckSound (int sound) noexcept;

/** The chord sound the weather suggests. */
int soundForWeather (const Weather& w) noexcept;

/** Writes every part into the composition's song, then the breaks and build-ups before choruses. */
void writeParts (Composition& c);
} // namespace sv::song::compose
