#include "song/compose/ChordTone.h"

#include <cstddef>

namespace sv::song::inline compose::hook
{
namespace
{
    int pitchClass (int v)
    {
        return ((v % 12) + 12) % 12;
    }
} // namespace

bool isChordTone (int tonic, const std::array<int, 7>& scale, int degree, const chords::Chord& chord)
{
    // The degree's octave never changes its pitch class, so it is left out (no overflow for any degree).
    const int step = ((degree % 7) + 7) % 7;
    const int p = pitchClass (pitchClass (tonic) + pitchClass (scale[(std::size_t) step]));

    const int r = pitchClass (chord.root);
    const int third = r + ((chord.minor || chord.diminished) ? 3 : 4);
    const int fifth = r + (chord.diminished ? 6 : 7);
    return p == r || p == pitchClass (third) || p == pitchClass (fifth) ||
           (chord.seventh && p == pitchClass (r + pitchClass (chord.seventhSemis)));
}
} // namespace sv::song::compose::hook
