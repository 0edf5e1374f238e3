#pragma once

// The part renderer's effect hits, placed on their beats.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Places the track's effect hits on their beats, each levelled to a common loudness and, for a
    lead-in hit, aligned on its loudest moment. */
void renderFxHitSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
