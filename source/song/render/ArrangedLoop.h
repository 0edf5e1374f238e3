#pragma once

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Lays a fitted loop along the song bar by bar following the part's bar plan (`barSrc`), with its
    chops, stutters, gaps, reversed swells and short fades and crossfades at the seams, adding into
    `out` (not cleared) up to `outSamples`; then sweeps a low-pass over `out` where `barFilter`
    asks for one. Loop bar N starts at round(N x barLength). Runs on the part's render thread. */
void renderArrangedLoop (const Part& part, const juce::AudioBuffer<float>& loop, double barLength, juce::AudioBuffer<float>& out,
                         int outSamples, double sampleRate);
} // namespace sv::song::render
