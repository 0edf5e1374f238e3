#pragma once

// The part renderer's note track re-sounded on a sample of the user's.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Plays every note, overlapping freely, on the user's sample in place of the track's own sound. */
void renderResoundSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
