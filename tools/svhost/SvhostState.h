#pragma once

// svhost's plug-in state and track sound options: a state block read from a file and restored (the
// song it names opened and handed over), the state saved to a file after the run, and a song
// track's live sound loaded on the processor's worker.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** Restores the block in file; when it names a song, waits for the song job to open it and hands it
    over. What the instance holds afterwards. Throws std::runtime_error for an unreadable file. Message thread. */
juce::var restoreState (SkyvendaleProcessor& processor, const juce::File& file);

/** Saves the state block into file; its size and XML length. Throws std::runtime_error when the
    file cannot be written. Message thread. */
juce::var saveState (SkyvendaleProcessor& processor, const juce::File& file);

/** Loads track's live sound and waits for the worker: the track the grains synth plays and the
    pads' notes with their lengths. Message thread. */
juce::var loadTrackSound (SkyvendaleProcessor& processor, int track);
} // namespace svhost
