#pragma once

// svhost's sound loading: runs the processor's loaders on files before a run (after the song, when
// one is opened) and reports what they published.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** The files to load; a file left empty is not loaded. songFolder names the song opened before. */
struct LoadRequests
{
    juce::File songFolder, sample, instrument, chops;

    bool any() const { return songFolder != juce::File() || sample != juce::File() || instrument != juce::File() || chops != juce::File(); }
};

/** Loads the sample, the instrument and the chops, in that order. Returns the open song's key (with
    songFolder set), what each loader gave and what the processor published. Message thread. */
juce::var applyLoaders (SkyvendaleProcessor& processor, const LoadRequests& requests);
} // namespace svhost
