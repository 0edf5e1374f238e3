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

/** Lays a part's new render into its old stem so that only the section's samples [start, end)
    change: outside it `fresh` becomes `old` sample for sample, inside it the new render at the old
    one's level (the ratio of their RMS outside the section, as the render re-levels a part on its
    whole-song loudness), cross-faded over `fade` samples just inside each edge. An old stem of
    another length or channel count leaves `fresh` as it is. Pure; any thread. */
void keepOutsideSection (juce::AudioBuffer<float>& fresh, const juce::AudioBuffer<float>& old, juce::int64 start, juce::int64 end,
                         int fade);

/** The section-change edit (code 22): varies the section the job's varyArgs name, renders the
    marked tracks in track order, rebuilds the full mix and publishes the song with the sentence
    "<section> <word>". A failed render or write, or an exit request, publishes nothing. Job thread,
    without the lock. */
void applyVary (EditContext& context);
} // namespace sv::song::edits
