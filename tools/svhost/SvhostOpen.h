#pragma once

// svhost run --open DIR [--ticks N]: a saved song opened through the processor's own song job and
// handed over by its housekeeping tick, as the standalone application does.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** Opens folder in the processor's song job, waits for it, then runs ticks housekeeping ticks.
    Throws std::runtime_error when the song does not open. Message thread. */
void openSong (SkyvendaleProcessor& processor, const juce::File& folder, int ticks);

/** What the hand-over left: mix rows, master, tempo, make-up, length, bar masks, pump beats and
    "last-song.txt". Message thread. */
juce::var openedSong (SkyvendaleProcessor& processor);
} // namespace svhost
