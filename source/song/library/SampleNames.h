#pragma once

// The base name that groups the recordings of one note at different strengths: "Piano C4 soft" and
// "piano-c4.hard" are layers of one instrument. Pure; any thread.

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
/** A file name (without its extension) lower-cased, split at "_", "-", "." and spaces, without its
    velocity words ("soft", "pp", "mf", "hard", "v2", ...) and joined with "_"; empty when nothing
    is left. */
juce::String withoutVelocityWords (const juce::String& name);

/** Whether a lower-case word marks a velocity layer. */
bool isVelocityWord (const juce::String& word);
} // namespace sv::song::library
