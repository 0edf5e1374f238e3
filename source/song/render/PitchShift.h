#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Shifts a buffer by whole semitones with a two-tap delay-line shifter, keeping its length; for
    single hits and buffers too short for the stretcher. The buffer becomes stereo (a mono input
    feeds both channels). Adds 30 ms of latency. Any thread. */
void pitchShiftSimple (juce::AudioBuffer<float>& buffer, int semitones, double sampleRate);
} // namespace sv::song::render
