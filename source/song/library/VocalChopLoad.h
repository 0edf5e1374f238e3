#pragma once

// Cutting a vocal recording into syllable-sized chops for the sound page's sampler, one chop per key
// from C3 up: the level is followed in 10 ms frames, a chop starts 20 ms before each clear rise and
// ends at the next one, after 1.5 s, or once the level has died away. With a song open the vocal is
// tuned to its key first. The processor publishes the result. Any thread.

#include "audio/instruments/Sampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace sv::song::inline library
{
/** The open song's key that a vocal is tuned to before it is chopped. */
struct ChopKey
{
    int key = 0; // pitch class of the root
    bool minor = false;
};

struct PreparedChops
{
    std::vector<Sampler::Layer> layers;      // chop i on key 48 + i; empty: nothing should change
    std::vector<std::pair<int, int>> bounds; // each chop's first sample and the one after its last
    std::vector<int> onsets;                 // where chops may start (the grid when the vocal has no clear rises)
    bool grid = false;                       // the onsets are the 250 ms grid
    bool tuned = false;                      // the vocal was tuned to a song's key first
    double sampleRate = 0.0;
    int length = 0;                // samples read
    float gain = 0.0f;             // the one gain every chop got
    juce::String name, info, path; // "chops of NAME", "N chops on C3 to ...", "chops:PATH"
};

inline constexpr double vocalChopSeconds = 120.0; // longer vocals are cut
inline constexpr int mostVocalChops = 24;
inline constexpr int firstChopKey = 48; // C3

/** Levels of whole frames of frame samples: the mean of the two channels' RMS. */
std::vector<float> chopEnvelope (const juce::AudioBuffer<float>& audio, int length, int frame);

/** Sample positions where a chop may start: two frames before each frame whose level rises clearly,
    at least 100 ms apart; when that finds at most one and the vocal is longer than 250 ms, a 250 ms
    grid (grid is set then). loudest is the envelope's largest level. */
std::vector<int> chopOnsets (const std::vector<float>& envelope, float loudest, int frame, double rate, int length, bool& grid);

/** The chops' bounds: from each onset to the next, at most 1.5 s, ending at the first frame from the
    sixth on whose level falls below 2 % of the loudest; shorter than 80 ms is dropped; at most 24. */
std::vector<std::pair<int, int>> chopBounds (const std::vector<int>& onsets, const std::vector<float>& envelope, float loudest, int frame,
                                             double rate, int length);

/** Reads at most the vocal's first 2 minutes, tunes it to key when one is given, and cuts it into
    chops with short fades at one common gain. No layers for an unreadable or silent file, or when no
    chop is long enough. */
PreparedChops prepareChops (const juce::File& file, std::optional<ChopKey> key);

/** "N chops on C3 to " and the last chop's note, then ": play them in Play mode". */
juce::String chopsInfo (int chops);
} // namespace sv::song::library
