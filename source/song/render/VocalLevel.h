#pragma once

// A leveller for re-rendered vocals: a short frame that jumps more than 6 dB above the sung passage
// around it (a doubled consonant where two pieces overlap, a louder syllable pulled from a take) is
// pulled down to 6 dB above it. Quiet frames are never raised.

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render::vocallevel
{
/** Levels buffer in place. Frames are 2.5 ms of sampleRate; the cut follows a frame down with the
    time constant downMs and lets go with upMs. linked measures all channels together and applies one
    gain to each; otherwise every channel is levelled on its own. Any thread; allocates. */
void process (juce::AudioBuffer<float>& buffer, double sampleRate, float downMs, float upMs, bool linked);
} // namespace sv::song::render::vocallevel
