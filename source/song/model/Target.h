#pragma once

// What a new song aims at, and the request a write starts from.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace sv::song::inline model
{
/** Drum styles, in the order the song file and the library's style bits use. */
enum Style
{
    dusty = 0,
    boomBap = 1,
    trap = 2,
    house = 3,
    brushes = 4,
    electronic = 5
};

/** The prompt's sound leans, in the order dark, plucky, punchy, lofi, warm, airy: each -1, 0 or +1. */
using Wish = std::array<int, 6>;

struct Target
{
    double bpm = 90.0;
    int key = 0; // tonic pitch class
    bool minor = false;
    int style = 0; // Style
    juce::StringArray genreWords;
    Wish wish{};
};

/** A request for a new song, filled by the write page from its options and the parsed prompt,
    and completed by the song job. */
struct Options
{
    int takes = 1;    // 1 or 3
    int pickSeed = 0; // library picks and transitions; 0 = use seed
    bool vary = false;
    bool fullSong = true; // false asks for a short sketch
    int sound = 18;       // built-in sound 0-16, or 18 = choose from the weather
    juce::uint32 seed = 0;
    int style = -1; // 0-5, negative = automatic
    double fixedBpm = 0.0;
    double dawBpm = 0.0;
    int fixedKey = -1;
    bool fixedMinor = false;
    double promptBpm = 0.0;
    double genreBpmLow = 0.0, genreBpmHigh = 0.0;
    double genreBpm = 0.0;
    int key = -1; // -1 = automatic
    bool minor = false;
    int mood = 0; // > 0 bright, < 0 dark
    juce::StringArray genreWords;
    std::vector<int> instruments; // LoopKind values named in the prompt
    Wish wish{};
};
} // namespace sv::song::model
