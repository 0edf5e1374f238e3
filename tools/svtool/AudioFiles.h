#pragma once

#include "base/AudioIn.h"

namespace svtool
{
using Audio = sv::audioin::Audio;

/** A reader whose header passed the limits (rate 1-768 kHz, at most 64 channels, at most 30 minutes),
    with the number of frames the file really holds. The checks are the core's (base/AudioIn.h). */
struct OpenedAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    int frames = 0;
};

/** Opens an audio file for reading; a Failure naming the file when it can't or its header is absurd. */
OpenedAudio openAudio (const juce::File& file);

/** Reads a whole audio file (WAV, AIFF, FLAC, Ogg, MP3); a Failure naming the file when it can't. */
Audio readAudio (const juce::File& file);

/** Writes a 24-bit WAV atomically; a Failure when it can't. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Peak and RMS in dBFS of a buffer, as a JSON object. */
juce::var levels (const juce::AudioBuffer<float>& buffer);
} // namespace svtool
