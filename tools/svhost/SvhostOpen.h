#pragma once

// svhost run --open DIR [--ticks N]: a saved song opened through the processor's own song job and
// handed over by its housekeeping tick, as the standalone application does.

#include "plugin/SkyvendaleProcessor.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace svhost
{
/** Opens folder in the processor's song job, waits for it, then runs ticks housekeeping ticks.
    Throws std::runtime_error when the song does not open. Message thread. */
void openSong (SkyvendaleProcessor& processor, const juce::File& folder, int ticks);

/** A malformed --fx or --fx-off. */
struct EffectUsageError : std::invalid_argument
{
    using std::invalid_argument::invalid_argument;
};

/** The --fx T:ID and --fx-off T:ID options, switched in their order as the pages do; per target
    touched (in order of first touch): whether each effect is on and the chain's flags as saved (the
    song's for a track, the processor's for the master). Throws EffectUsageError for a T:ID whose T is
    no whole number or whose ID is empty. Message thread. */
juce::var switchEffects (SkyvendaleProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& options);

/** What the hand-over left: mix rows, master, tempo, make-up, length, bar masks, pump beats and
    "last-song.txt". Message thread. */
juce::var openedSong (SkyvendaleProcessor& processor);
} // namespace svhost
