#pragma once

// The five voices made from one recording of the user: each a pitch and formant shift with its own
// tone colouring. Any thread (the table is built once, on first use).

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
} // namespace sv::song::variants
