#pragma once

// The part renderer's bass line or hook on a one-shot sample, one voice at a time.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Plays a bass line (PartKind::bass) or a hook (PartKind::lead) on a one-shot sample: each note cut where the next
    begins and released; a sliding note joined to the one before glides to its pitch in 70 ms. */
void renderOneShotSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
