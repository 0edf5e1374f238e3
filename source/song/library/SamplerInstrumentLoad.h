#pragma once

// Preparing the sound page's sampler instrument from one audio file: the file and its siblings of
// the same name apart from velocity words become velocity layers, quietest first, all played from
// the root found in the first one. Also the sampler's waveform overview. The processor publishes
// the result. Any thread.

#include "audio/instruments/Sampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace sv::song::inline library
{
struct InstrumentLayer
{
    Sampler::Layer layer;
    juce::File file;
    float loudness = 0.0f; // mean of the two channels' RMS as read, before normalising
};

struct PreparedInstrument
{
    std::vector<InstrumentLayer> layers; // quietest first; empty: nothing should change
    double root = 60.0;                  // MIDI note, fractional
    bool pitched = false;                // the root was detected (else middle C)
    juce::String name;                   // display name of the given file
    juce::String info;                   // "3 velocity layers, recorded at A3"
    juce::String path;                   // the given file's full path
};

inline constexpr double instrumentLayerSeconds = 20.0; // longer layers are cut
inline constexpr int shortestInstrumentLayer = 256;    // shorter files are skipped
inline constexpr int samplerPeakBins = 240;

/** The file first, then the audio files (WAV, AIFF, FLAC) beside it, not in sub-folders, whose name
    without velocity words equals the file's; none for an empty path, a missing file or a folder. */
juce::Array<juce::File> instrumentCandidates (const juce::File& file);

/** Reads the candidates as two-channel layers (a file that can't be read, or holds fewer than 256
    samples, is skipped), orders them by loudness, splits the velocity range among them evenly and
    normalises each to 0.8 on its own. */
PreparedInstrument prepareInstrument (const juce::File& file);

/** "1 layer, softer plays darker" or "N velocity layers", then ", recorded at " and the root's note. */
juce::String instrumentInfo (int layers, double root);

/** The overview of buffers one after another: every 8th sample of channel 0, as absolute values,
    in samplerPeakBins bins keeping their largest, scaled so the largest bin is 1. */
std::vector<float> samplerPeaksOf (const std::vector<std::shared_ptr<juce::AudioBuffer<float>>>& buffers);
} // namespace sv::song::library
