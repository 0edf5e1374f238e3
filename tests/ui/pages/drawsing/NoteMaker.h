#pragma once

// The one note Draw & sing's tests build their sections from.

#include "song/compose/LyricMelody.h"

namespace svtest
{
/** A note at start (beats) of length, at pitch, singing word, with id. */
inline sv::song::lyricmelody::Note note (double start, double length, int pitch, const char* word, int id)
{
    sv::song::lyricmelody::Note n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.word = word;
    n.id = id;
    return n;
}
} // namespace svtest
