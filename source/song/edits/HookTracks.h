#pragma once

// The edits that add a hook track: a melody hook written over the song's chords on a library
// one-shot or a built-in sound, or a hook of vocal chops cut from the user's vocal or from a
// vocal found in the sample folders. Job thread.

#include "song/job/EditContext.h"
#include "song/library/Library.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline edits
{
/** Adds a hook track (chops false: a melody hook; true: vocal chops from vocal, or from the
    sample folders when vocal is not an existing file). Nothing happens for an empty song or one
    already holding 16 tracks. */
void addHook (EditContext& context, bool chops, const juce::File& vocal = {});

/** At most 12 paths of sung vocals in usable, best first: names (or, failing that, folders) that
    say vocal and not an instrument, and loops heard as vocals. Vocals from the packs of the
    song's samples (found in whole) come first; the seed shuffles the rest the same way every time. */
juce::StringArray vocalsToChop (const Library& whole, const Library& usable, const Song& song, juce::uint32 seed);

/** The built-in sound of a melody hook without a library sample, by the song's style. */
int hookSoundForStyle (int style);

/** The seed of the hook on track index track: 32-bit songSeed x 31 + track x 7919. */
juce::uint32 hookSeed (juce::uint32 songSeed, int track);
} // namespace sv::song::edits
