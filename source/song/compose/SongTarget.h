#pragma once

// Choosing what a new song will be: tempo, key, mode and drum style.

#include "base/Weather.h"
#include "song/model/Profile.h"
#include "song/model/Target.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline compose
{
/** The target of a new song from a reference profile (its `valid` flag false when there is none),
    the weather and the request. Pure and deterministic: the same inputs give the same target.
    Never fails. Any thread. */
Target chooseTarget (const Profile& profile, const Weather& weather, const Options& options);

/** "dusty", "boom bap", "trap", "house", "brushes" or "electronic"; a style below 0 reads as 0
    and above 5 as 5. Any thread. */
juce::String styleName (int style);

/** The style of a name as styleName writes it (case and blanks ignored, "boombap" accepted);
    -1 when the name is none of them. Any thread. */
int styleFromName (const juce::String& name);
} // namespace sv::song::compose
