#pragma once

// The song's full mix rebuilt from its stems, for the edits that change which stems exist (undo,
// removing a track, section and key changes). Job thread.

#include "song/model/Song.h"
#include "song/model/TrackInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline render
{
/** The sum of the stems the track descriptions name (unreadable ones skipped), limited at -1 dBFS
    with the song's playback make-up gain and moved earlier by the limiter's lookahead so it lines
    up with the stems. Empty when no stem could be read. */
juce::AudioBuffer<float> mixFromStems (const Song& song, const std::vector<TrackInfo>& tracks, double sampleRate);

/** Writes mixFromStems into folder as the song's title + " - full mix.wav" (24-bit, replacing the
    old file atomically). Returns the file, or an empty File when nothing was written. */
juce::File rebuildMix (const Song& song, const std::vector<TrackInfo>& tracks, const juce::File& folder, double sampleRate);
} // namespace sv::song::render
