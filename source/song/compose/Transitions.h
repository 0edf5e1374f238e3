#pragma once

// The "transitions" track of a song: single effect samples from the library placed at section
// starts to mark the song's shape. Risers and reverse swells build into each chorus; impacts,
// crashes and sub drops hit its downbeat; downlifters start where the song turns down. Seeded:
// the same song, seed, packs, words and library always give the same track. Song job thread.

#include "song/library/Library.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline compose
{
/** A transitions part (PartKind::transitions) for the song, drawing its samples from the usable library. It holds
    only effect hits; with no effect samples, or no sections, it has none. songPacks are the packs
    the song's samples come from (preferred); genreWords favour samples whose path holds them. */
Part makeTransitions (const Library& usable, const Song& song, juce::uint32 seed, const juce::StringArray& songPacks,
                      const juce::StringArray& genreWords);
} // namespace sv::song::compose
