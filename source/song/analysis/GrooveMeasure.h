#pragma once

// The drum patterns and groove of a reference, measured on its bar grid from three onset-flux
// envelopes. A stage of the reference analysis, kept apart as a pure function. Any thread.

#include "song/model/Song.h"

#include <array>

namespace sv::song::inline analysis
{
struct DrumPatterns
{
    std::array<float, 16> kick{};  // low-band strength per sixteenth, 0..1
    std::array<float, 16> snare{}; // mid-band strength per sixteenth
    std::array<float, 16> hat{};   // high-band strength per sixteenth
    bool measured = false;
};

struct GrooveReading
{
    DrumPatterns patterns;
    Groove groove; // humanizeMs and amount keep their defaults
};

/** Band flux at the hop rate: low (< 150 Hz), mid (180 to 2500 Hz) and high (> 5000 Hz), hops values each. */
struct BandFlux
{
    const float* low = nullptr;
    const float* mid = nullptr;
    const float* high = nullptr;
    int hops = 0;
};

/** Patterns and groove on a grid whose first downbeat lies at hop `downbeat` (fractional), with
    bars of `bar` hops and `bars` whole bars. Any thread. */
GrooveReading measureGroove (const BandFlux& flux, double downbeat, double bar, int bars);
} // namespace sv::song::analysis
