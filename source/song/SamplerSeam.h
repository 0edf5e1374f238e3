#pragma once

// Where the part renderer reaches the sampler track sources (one-shot, re-sounding and chops).

#include "song/SampleSources.h"
#include "song/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song
{
enum class SamplerRow
{
    resound,
    oneShot,
    chops
};

/** Plays the track on its own sample the way `row` asks, adding into `out`. */
void renderSamplerRow (SamplerRow row, const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song
