#pragma once

// A library loop's length counted in the song's bars: the loop plays at half, the same or double
// speed, whichever lies nearest the song's tempo. Any thread.

#include <juce_core/juce_core.h>

namespace sv::song::inline model
{
/** Song bars of a loop of loopBars bars at loopTempo in a song at songTempo; 0 unless whole. */
int songBarsOf (int loopBars, double loopTempo, double songTempo);

/** songBarsOf for a loop file measured at its own tempo; 0 for a file that can't be measured. */
int songBars (const juce::String& path, double loopTempo, double songTempo);
} // namespace sv::song::model
