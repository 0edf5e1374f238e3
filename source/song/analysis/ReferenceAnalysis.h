#pragma once

// Turns a reference recording into a Profile: tempo, bar grid, key, drum patterns and groove,
// tone, labelled sections with a chord per bar, and the layer levels. It learns the feel, never
// the melody: only statistics and labels leave the analysis.

#include "song/model/Profile.h"

#include <functional>

namespace sv::song::inline analysis
{
/** Called after each stage of the analysis with the stage's name; for timing and progress only. */
using AnalysisStageCallback = std::function<void (const char* stage)>;

/** Analyses a reference. samples: the channel mean; side: half the difference of the first two
    channels, same length, or null for a mono file; tempoHint: BPM, honoured when at least 40.
    Always returns a profile; valid tells whether the whole analysis ran. Reports nothing.
    Any thread (the song job's in practice). */
Profile analyse (const float* samples, int count, double sampleRate, double tempoHint, const float* side,
                 const AnalysisStageCallback& onStage = {});
} // namespace sv::song::analysis
