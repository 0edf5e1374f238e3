#pragma once

// A whole buffer as a stereo 24-bit WAV file, written atomically: the song's stems, and every other
// audio file the song side keeps beside them.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** Writes a stereo 24-bit WAV atomically (a mono buffer plays on both sides). False when any sample
    couldn't be written. Any thread. */
bool writeStem (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace sv::song::files
