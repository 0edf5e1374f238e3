#pragma once

// The one pitch and formant shifter a stack's voices go through, so another kit can take its place
// here alone.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline render::stack
{
/** input (one or two channels) shifted by semitones[k] over hop k, its formants moved by formant
    (1 keeps them where the voice had them, whatever the pitch does); two channels of exactly its
    length and timing. Any thread. */
juce::AudioBuffer<float> shiftVoice (const juce::AudioBuffer<float>& input, double rate, const std::vector<float>& semitones, int hop,
                                     double formant);
} // namespace sv::song::render::stack
