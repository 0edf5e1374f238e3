#pragma once

// Whether a scale degree sounds as a tone of the chord under it: the hook writer's test for placing
// melody notes. Pure; any thread.

#include "song/model/Chords.h"

#include <array>

namespace sv::song::inline compose::hook
{
/** True when degree (counted from tonic in the scale, any sign) is the chord's root, third, fifth or,
    when it has one, its seventh. Reads only root, minor, diminished, seventh and seventhSemis. */
bool isChordTone (int tonic, const std::array<int, 7>& scale, int degree, const chords::Chord& chord);
} // namespace sv::song::compose::hook
