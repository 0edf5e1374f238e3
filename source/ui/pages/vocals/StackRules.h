#pragma once

// The words of a vocal stack on the hub: its file's name, its label and the hub's sentences. Pure
// functions; any thread.

#include <juce_core/juce_core.h>

namespace sv::ui::stack
{
/** The stack's file: kind's name, " of ", the track's name keeping A-Z, a-z, 0-9, space, "(", ")"
    and "-" (at most 120 of them), a space, the clock's milliseconds mod 100000 and ".wav". */
juce::String fileName (int kind, const juce::String& trackName, juce::int64 milliseconds);
/** kind's name, ", " and the track's name, "vocal (X)" cut to X. */
juce::String label (int kind, const juce::String& trackName);
/** The hub's sentence while it is made. */
juce::String making (int kind, const juce::String& trackName);
/** The hub's sentence when it could not be made. */
juce::String failed (const juce::String& label);

inline const char* const songFull = "the song is full: remove a track first";
} // namespace sv::ui::stack
