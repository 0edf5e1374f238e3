#pragma once

// The full mix rebuilt after an edit that changed several stems or the track list. Job thread,
// without the job lock.

#include "song/job/EditContext.h"

#include <vector>

namespace sv::song::inline edits
{
/** Rebuilds "<title> - full mix.wav" in the song folder from the stems the track descriptions
    name, at the session's rate, and makes it the status's mix (so "song.json" names the mix that
    matches the stems). False when nothing was written. */
bool rebuildFullMix (EditContext& context, const Song& song, const std::vector<TrackInfo>& trackInfos);
} // namespace sv::song::edits
