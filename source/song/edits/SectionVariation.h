#pragma once

// Section variations: one section made to hit harder, turned into a breakdown, or made to build
// into the next section. The change itself is a pure function of the song; the edit renders the
// tracks it changed into new stem versions, rebuilds the full mix and publishes the song.
// Nothing is random: the same song, section and variation always give the same result.

#include "song/job/EditContext.h"

#include <vector>

namespace sv::song::inline edits
{
/** A song after one section's variation. */
struct Variation
{
    bool valid = false;       // false: the section index was outside the song; nothing changes
    Song song;                // the changed song
    std::vector<bool> marked; // one per part: the part changed and needs a new stem
    juce::String word;        // "hits harder", ...; empty when no track was looked at
};

/** Varies the section with index section of song. Tracks of the transitions kind and tracks
    named "transition" are left alone; drum and bass roles follow the kind and the name. */
Variation varySection (const Song& song, int section, VaryKind kind);

/** The section-change edit (code 22): varies the section the job's varyArgs name, renders the
    marked tracks in track order, rebuilds the full mix and publishes the song with the sentence
    "<section> <word>". A failed render or write, or an exit request, publishes nothing. Job thread,
    without the lock. */
void applyVary (EditContext& context);
} // namespace sv::song::edits
