#pragma once

// A reduced waveform of an audio file for drawing: about 400 points a second, each holding the
// highest, lowest and peak value of the mono mix over its frames. Read in blocks of 256 points'
// worth of frames, so besides the three lists only one block buffer is held. Any thread.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sv::song::inline analysis
{
struct WaveEnvelope
{
    std::vector<float> peak; // per point max (high, -low), never below 0
    std::vector<float> high; // per point the highest mono value, from 0 up
    std::vector<float> low;  // per point the lowest mono value, from 0 down
    double sampleRate = 0.0;
    std::int64_t length = 0; // frames
};

/** Frames per point: the integer part of rate / 400, at least 1. */
int envelopeStep (double sampleRate);

/** The envelope of file; three empty lists, rate 0 and length 0 when it can't be read as audio. */
WaveEnvelope readEnvelope (const juce::File& file);
} // namespace sv::song::analysis
