#pragma once

// How sample file names and track source labels read on screen: separators become spaces and a
// key written into the name ("Cmin", "F#", "Ebm") becomes "· C minor". Pure; any thread.

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
/** "Guitar_Loop_Cmin_120" reads "Guitar Loop · C minor 120". "_" and "-" split words (runs of them
    leave no empty words) and words keep their case. A word is a key when it is a letter A-G, an
    optional "#", "s" (not "sus") or "b" (only with more after it), and "maj", "major", "min",
    "minor" or "m"; a bare note counts only as the last word of at most 2 characters. */
juce::String niceName (const juce::String& fileName);

/** A source label ("splice: Guitar_Cmaj") with niceName applied after its first ": "; a label
    without one is returned as it is. */
juce::String niceSource (const juce::String& label);
} // namespace sv::song::library
