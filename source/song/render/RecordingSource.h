#pragma once

// The part renderer's vocal or layer recording, played from the song start.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Plays a vocal or layer recording from the song start, pitched by `pitchSemis`. */
void renderRecordingSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
