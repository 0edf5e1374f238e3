#pragma once

// The drum grid's kit worker: renders one hit of every voice the open drum track may play, scales the
// kit so its loudest hit matches the track's stem, and hands it to the drum player. Worker thread.

#include "ui/pages/common/PageContext.h"

#include <atomic>

namespace sv::ui::drums
{
/** Loads track's kit into the drum player and raises generation on every path: a track that is not
    a part of the song, or a render that throws, hands over an empty kit. */
void loadKit (ProcessorJobs& jobs, int track, std::atomic<int>& generation);

/** The largest absolute sample of a file's channels; 0 when it can't be read. */
double filePeak (const juce::File& file);
} // namespace sv::ui::drums
