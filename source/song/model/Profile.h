#pragma once

// What the analysis of a reference recording found. It learns the feel, never the melody:
// only statistics and labels are kept.

#include "song/model/Song.h"

#include <array>
#include <vector>

namespace sv::song::inline model
{
/** The reference's stems, in the order of the levels, present flags and layer bands. */
namespace layer
{
    inline constexpr size_t percussive = 0, bass = 1, vocal = 2, other = 3;
}
inline constexpr int numLayers = 4;

struct RefSection
{
    juce::String name; // "intro", "verse", "pre-chorus", "chorus", "bridge" or "outro"
    int startBar = 0;  // from the grid's first downbeat
    int bars = 0;
    float energy = 0.5f;
    std::vector<int> chordRoots;  // per bar, -1 for none
    std::vector<bool> chordMinor; // per bar
    std::array<float, numLayers> levels{ -100.0f, -100.0f, -100.0f, -100.0f };
    std::array<bool, numLayers> present{ true, true, true, true };
};

struct Profile
{
    bool valid = false; // the grid held at least 8 whole bars
    double bpm = 90.0;
    int key = 0;
    bool minor = false;
    float busy = 0.5f; // onset density per beat, 0 to 1
    std::array<float, 16> kickPattern{};
    std::array<float, 16> snarePattern{};
    std::array<float, 16> hatPattern{};
    bool hasPattern = false;
    Groove groove;
    float brightness = 0.5f;
    double seconds = 0.0;
    Tone tone;
    bool hasLevels = false;
    bool hasVocals = false;
    std::array<float, numLayers> levels{ -100.0f, -100.0f, -100.0f, -100.0f };
    std::array<std::array<float, toneBands>, numLayers> layerBands{};
    float tonalHold = 0.5f;
    float subShare = 0.5f;
    std::vector<RefSection> sections;
    juce::String name;
};
} // namespace sv::song::model
