#pragma once

// A loop's length in whole 4/4 bars at its tempo: what a labelled loop must fit to be trusted from
// its header alone, and the bar rule loop picking is bound to.

#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** True when a length in bars lies within 1.5 percent of 1, 2, 4, 8 or 16 (tried in that order);
    wholeBars, when given, gets that count. */
bool fitsWholeBars (double bars, int* wholeBars = nullptr);

/** The file's length in bars at bpm as 1, 2, 4, 8 or 16 when it fits one of them, else 0 (also
    when the file can't be opened). Any thread. */
int loopBarsOfFile (const juce::File& file, double bpm);
} // namespace sv::song::files
