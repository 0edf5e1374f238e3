#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace svtool
{
struct Audio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

/** Reads a whole audio file (WAV, AIFF, FLAC, Ogg, MP3); a Failure naming the file when it can't. */
Audio readAudio (const juce::File& file);

/** Writes a 24-bit WAV atomically; a Failure when it can't. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Peak and RMS in dBFS of a buffer, as a JSON object. */
juce::var levels (const juce::AudioBuffer<float>& buffer);
} // namespace svtool
