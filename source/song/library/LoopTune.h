#pragma once

// How far a library loop must move to sit in a song's key. Relative major and minor keys count as
// the same key, so every answer is a shift of -5 to +6 semitones; 99 means the key can't be known.

#include "song/analysis/KeyDetect.h"

namespace sv::song::inline library
{
/** The shift for a loop that cannot be fitted because its key is unknown. */
inline constexpr int unknownTune = 99;

/** The semitone shift that brings a loop to key/minor, or unknownTune when the loop's own reading
    isn't clear: such a loop is left out. With a clear reading the library's label (labelKey >= 0)
    wins unless the reading is confident and disagrees with it. trusted, when given, is set to
    whether the label decided. Any thread. */
int loopTune (const KeyReading& reading, bool clear, int labelKey, bool labelMinor, int key, bool minor, bool* trusted = nullptr);

/** The share (0..1) of a loop's pitch content that lands in the scale of key/minor once the loop is
    moved by shift semitones; 0 for silent content. Any thread. */
float inScaleShare (const Chroma& content, int shift, int key, bool minor);

/** Checks a reading's shift against what the loop actually plays: a shift that leaves clearly more of
    the content outside the song's scale than another shift would gives way to the shift that keeps the
    most inside it, and when no shift keeps most of it inside the loop is refused (unknownTune). A
    shift the content agrees with, or an unknown one, is returned as it is. Any thread. */
int scaleSafeTune (int shift, const Chroma& content, int key, bool minor);

/** The score of one of the 24 readings: 0-11 the major keys on C..B, 12-23 the minor keys. */
float keyScore (const KeyReading& reading, int index);
} // namespace sv::song::library
