#pragma once

// The song's harmony as it sounds now: chords read from its rendered stems, one per half bar,
// merged into a progression. Pure over its arguments and the stem files; any thread.

#include "song/analysis/KeyDetect.h"
#include "song/model/Chords.h"
#include "song/model/Song.h"
#include "song/model/TrackInfo.h"

#include <vector>

namespace sv::song::inline analysis
{
/** The chords of song from the stems its track descriptions name. Drum, percussion and transition
    tracks and the hooks are left out; bass tracks feed the bass line. Unreadable stems count as
    silence; a song without sections gives no chords. */
std::vector<chords::Chord> songChords (const Song& song, const std::vector<TrackInfo>& tracks);

/** The half-bar chroma scoring and merge behind songChords, for callers that already hold the
    chromas (one per half bar; bass may be empty when no bass part sounded). */
std::vector<chords::Chord> chordsFromChroma (const std::vector<Chroma>& harmony, const std::vector<Chroma>& bass, int key, bool minor);
} // namespace sv::song::analysis
