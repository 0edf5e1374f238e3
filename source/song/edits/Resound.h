#pragma once

// Re-sounding a track: its notes (its own, or read from its audio), or a new part on the song's
// chords, played on a sound described in words and added as a new track. Job thread.

#include "song/job/EditContext.h"

namespace sv::song::inline edits
{
/** Plays the track's notes, limited to its stored run of sections, on the sound its stored words
    describe, as a new track; any negative track writes a new part on the song's chords instead.
    A track that is neither negative nor a described track of the song does nothing. Says what
    it does as the status sentence and the edit note. */
void applyResound (EditContext& context, int track);
} // namespace sv::song::edits
