#pragma once

// The edits that change the whole song: a new section order and a new tempo render every track
// again into a folder of their own inside the song folder, then publish the new song with that
// render; a new key moves the note tracks, re-tunes the loop tracks, renders only the tracks that
// changed into new stem versions and rebuilds the full mix. Job thread.

#include "song/job/EditContext.h"

namespace sv::song::inline edits
{
/** Code 16: the stored section order (EditArgs::arrangement) becomes the song's shape. */
void applyArrange (EditContext& context);

/** Code 29: the song at the stored tempo (EditArgs::newBpm); nothing below 30 bpm or within 0.05
    of the song's tempo. */
void retempoSong (EditContext& context);

/** Code 7: the song in a new key, given as key + 12 x minor (0-23); nothing outside that range or
    for the song's own key. */
void retuneSong (EditContext& context, int keyTrack);

/** The stem of a track moved to a key: "03 Keys (Am 12).wav". */
juce::String keyStemName (int track, const juce::String& partName, int key, bool minor, int number);
} // namespace sv::song::edits
