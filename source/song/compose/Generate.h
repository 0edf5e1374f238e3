#pragma once

// Writing a whole new song: plan, parts and drums.

#include "base/Weather.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"
#include "song/model/Target.h"

namespace sv::song::inline compose
{
/** A new song from a reference profile (its `valid` flag false when there is none), the weather
    and the request. Pure and deterministic: the same inputs give the same song, note for note.
    Always at least one section. Any thread. */
Song generate (const Profile& profile, const Weather& weather, const Options& options);
} // namespace sv::song::compose
