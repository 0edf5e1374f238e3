#pragma once

// The sound the granular instrument plays: stereo audio of at most ten minutes with an overview
// for drawing and the tempo and key read from the file's name. Immutable once loaded and shared
// by pointer between the loader, the synth and whoever draws it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace sv::grains
{
constexpr double maxSourceSeconds = 600.0;
constexpr int minSourceSamples = 64;
constexpr int numPeaks = 1024;

struct Source
{
    juce::AudioBuffer<float> buffer; // 2 channels; a mono file has the same samples in both
    double rate = 44100.0;
    juce::String name; // file name without its extension
    juce::String path;
    std::vector<float> peaks = std::vector<float> ((size_t) numPeaks, 0.0f); // 0..1, loudest bin 1
    double bpm = 0.0;                                                        // 50..220 from the name; 0 = none
    juce::String key;                                                        // such as "C# minor", "Bb" or "A major"; empty = none
};

using SourcePtr = std::shared_ptr<const Source>;

/** Reads the first ten minutes of an audio file as a source; empty when the file cannot be read or
    holds fewer than 64 samples. Its tempo is tempo when above 0, else the one its name gives. Reads
    the whole clipped file at once: never on the audio thread. */
SourcePtr load (const juce::File& file, double tempo = 0.0);

/** The overview of a 2-channel buffer: numPeaks bins, each the largest level of every second sample,
    normalised so the loudest bin is 1 (all zeros for silence). Any thread. */
std::vector<float> makePeaks (const juce::AudioBuffer<float>& buffer);

/** Tempo from a file name ("Pad 90 BPM" gives 90); 0 when none in 50..220 is found. Any thread. */
double tempoFromName (const juce::String& name);

/** Key from a file name ("Dark Keys Cm 120bpm" gives "C minor"); empty when none. Any thread. */
juce::String keyFromName (const juce::String& name);
} // namespace sv::grains
