#pragma once

// svhost's sound loading: opens a song and runs the processor's loaders on files before a run, and
// reports what they published.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** The files to load; a file left empty is not loaded. */
struct LoadRequests
{
    juce::File songFolder, sample, instrument, chops;

    bool any() const { return songFolder != juce::File() || sample != juce::File() || instrument != juce::File() || chops != juce::File(); }
};

/** Opens the song (waiting for the song job), then loads the sample, the instrument and the chops,
    in that order; throws std::runtime_error when the song can't be opened. Returns what each loader
    gave and what the processor published. Message thread. */
juce::var applyLoaders (SkyvendaleProcessor& processor, const LoadRequests& requests);
} // namespace svhost
