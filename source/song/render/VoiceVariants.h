#pragma once

// The five voices made from one recording of the user: each a pitch and formant shift with its own
// tone colouring, matched in level to the recording, written beside the recording's own mono voice.
// Any thread (the table is built once, on first use).

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::variants
{
/** One made voice. */
struct Variant
{
    const char* name;        // ends the made voice's name: "<recording> - <name>"
    const char* description; // a few words on its character
    float formant;           // formant factor
    float semitones;         // pitch shift
    int tone;                // colouring after the shift: 0 none, 1 airy, 2 raspy, 3 warm
};

/** Deep, Warm, Raspy, Bright, Airy, in that order. */
const std::vector<Variant>& all();

/** The longest stretch of a recording the voices are made from. */
inline constexpr double longestSeconds = 30.0;

/** The mono take of a recording: its first 30 s at most, every channel weighted 1 / channel count. */
juce::AudioBuffer<float> monoTake (const juce::AudioBuffer<float>& recording, double sampleRate);

/** The row's voice of a mono take, as long as the take: shifted with the formants kept and moved by
    the row's factor, coloured, then matched in level. An empty take gives an empty voice. */
juce::AudioBuffer<float> make (const juce::AudioBuffer<float>& take, double sampleRate, const Variant& row);

/** Every row's voice, in table order. */
std::vector<juce::AudioBuffer<float>> make (const juce::AudioBuffer<float>& take, double sampleRate);

/** Brings voice to takeRms (by at most x4 and at least x0.1, nothing for a silent voice), then its
    peak down to 0.98 when above. */
void matchLevel (juce::AudioBuffer<float>& voice, float takeRms);

/** The voices' common name: the recording's name without extension, made a legal file name and cut
    to 40 characters. */
juce::String baseName (const juce::File& recording);

/** What one run made. */
struct Made
{
    bool read = false;             // the recording opened and read
    juce::String base;             // baseName of the recording
    std::vector<juce::File> files; // the own voice first, then the variants in table order; only those written
};

/** Reads recording and writes its mono voice "<base>.wav" and "<base> - <name>.wav" per row into
    folder (created), each 16-bit mono at the recording's rate, replaced atomically. The recording
    itself is never written over: when it is the own voice's file it is listed as it is. Blocks; any
    thread. */
Made makeFiles (const juce::File& recording, const juce::File& folder);
} // namespace sv::song::variants
