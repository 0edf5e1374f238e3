#pragma once

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Bakes one drum voice's effects into a buffer in place: volume and pan, tone filter, tape
    wobble, warmth saturation, chorus, a tempo-synced ping-pong echo and a reverb. The buffer keeps
    its length (tails past its end are cut: lengthen it first to keep them). Default settings, or a
    buffer under 2 samples, leave it bit for bit unchanged. Any thread; no state between calls. */
void applyVoiceFx (juce::AudioBuffer<float>& buffer, const VoiceFx& fx, double sampleRate, double bpm);
} // namespace sv::song::render
