#pragma once

// Slicing a drum loop track into a drum track: one short sample per drum sound of the loop, in the
// song folder's "slices", and one note per hit, so the loop can be edited hit by hit. Job thread.

#include "song/job/EditContext.h"

namespace sv::song::inline edits
{
/** Slices the loop track at track (a library loop only; anything else is left alone). Fewer than
    4 clear hits say so; an unreadable stem or a failed render change nothing. */
void sliceDrums (EditContext& context, int track);

/** A slice's file name: the track's number, the part's name, the drum sound and the number,
    e.g. "3 Beat 36 (12).wav". */
juce::String sliceFileName (int track, const juce::String& partName, int sound, int number);

/** The remix line of a sliced loop from its hits' sounds. */
juce::String slicedRemix (const std::vector<int>& hitSounds);
} // namespace sv::song::edits
