#pragma once

// Library audio as the renderer uses it: whole stereo buffers at the render rate. Every function
// here is stateless and may run on any thread.

#include "base/AudioIn.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace sv::song::inline files
{
/** Reads up to `longestSeconds` of a WAV, AIFF, FLAC, Ogg or MP3 file and resamples it linearly to
    `sampleRate`, `lengthFactor` times as long (and lower by the same ratio). Mono files give two
    equal channels. A missing, unreadable or empty file, or a non-positive rate or factor, gives the
    empty buffer (0 channels, 0 samples). Any thread. */
juce::AudioBuffer<float> loadAudio (const juce::String& path, double sampleRate, double lengthFactor, double longestSeconds);

/** What a library file holds, read from its header only; `readable` is false when no format
    takes it or its header is beyond the usual limits. Any thread. */
using AudioFileInfo = audioin::Info;

AudioFileInfo readAudioInfo (const juce::String& path);

/** Writes a WAV file (24-bit by default) atomically: nothing is left half-written. False when the
    buffer is empty or the file cannot be written. Any thread. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 24);

/** Takes DC and sub-sonic rumble out of a sample source in place: a second-order Butterworth
    high-pass at 10 Hz, far below anything a kick plays, run forward so the attack stays where it is.
    looped: the buffer repeats end to start, and its start is filtered as following its end. Any thread. */
void blockSubsonic (juce::AudioBuffer<float>& buffer, double sampleRate, bool looped = false);

/** Fades the first `samples` samples in from zero, so a one-shot whose file starts mid-wave or
    on an offset doesn't start with a step. Any thread. */
void fadeInStart (juce::AudioBuffer<float>& buffer, int samples);

/** Reverses every channel in place. Any thread. */
void reverse (juce::AudioBuffer<float>& buffer);

/** A stereo copy of `input` resampled linearly to exactly `length` samples (silence for an empty
    input); the last resort of the stretchers for material too short to analyse. Any thread. */
juce::AudioBuffer<float> resampleToLength (const juce::AudioBuffer<float>& input, int length);

/** Channel `channel` of a buffer, or its last channel when it has fewer: mono reads as stereo. */
inline const float* channelOrLast (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getReadPointer (juce::jmin (channel, buffer.getNumChannels() - 1));
}

/** Rounds half away from zero. */
inline double roundHalfAway (double x)
{
    return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}
} // namespace sv::song::files
