#pragma once

// A Draw & sing take file: silence from the song's start, then the take, as a 24-bit stereo 48 kHz
// WAV written atomically. Any thread but the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::ui::drawsing
{
/** Writes silence samples of silence, then audio (48 kHz; a mono buffer on both channels) into file;
    false, leaving file as it was, when anything fails. */
bool writeTakeFile (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::int64 silence);
} // namespace sv::ui::drawsing
