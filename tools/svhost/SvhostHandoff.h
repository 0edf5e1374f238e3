#pragma once

// svhost's view of what the processor hands to a DAW: its built-in programs, the Ableton helper
// files and the recent-notes MIDI file.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost::handoff
{
/** The programs' names, by program number. */
juce::var programNames (SkyvendaleProcessor& p);

/** Chooses program index as a host would, counting the change gestures a listener sees; returns
    getCurrentProgram, the 16 controlled values in plain units and the gestures. */
juce::var chooseProgram (SkyvendaleProcessor& p, int index);

/** Writes the recent-notes MIDI file and describes it: the path, its size and the notes held. */
juce::var exportNotes (SkyvendaleProcessor& p);

/** Runs the processor's DAW-helper callback with the app folder at folder; what it wrote. */
juce::var installHelper (const juce::File& folder);
} // namespace svhost::handoff
