#pragma once

// How far a library loop must move to sit in a song's key. Relative major and minor keys count as
// the same key, so every answer is a shift of -5 to +6 semitones; 99 means the key can't be known.

#include "song/analysis/KeyDetect.h"

namespace sv::song::inline library
{
/** The shift for a loop that cannot be fitted because its key is unknown. */
inline constexpr int unknownTune = 99;

/** The semitone shift that brings a loop to key/minor. The library's label (labelKey >= 0) wins
    unless the detection is clear, confident and disagrees with it; without a label only a clear
    reading counts. trusted, when given, is set to whether the label decided. Any thread. */
int loopTune (const KeyReading& reading, bool clear, int labelKey, bool labelMinor, int key, bool minor, bool* trusted = nullptr);

/** The score of one of the 24 readings: 0-11 the major keys on C..B, 12-23 the minor keys. */
float keyScore (const KeyReading& reading, int index);
} // namespace sv::song::library
