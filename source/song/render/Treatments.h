#pragma once

// Two seeded treatments of a finished track: grains read from a little earlier in the track, and
// the flip, which re-orders the slices of every bar. Both work in place on a rendered buffer and
// read only a copy of it taken when they start; the same track and seed always give the same
// result. Stateless; any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sv::song::inline render
{
/** The treatments' 48-bit linear congruential generator; every draw advances it once. */
struct TreatmentRandom
{
    std::uint64_t state = 0;
    int draws = 0;

    static constexpr std::uint64_t mask = (1ull << 48) - 1;

    explicit TreatmentRandom (std::uint64_t start) noexcept : state (start & mask) {}

    /** A number in [0, 1). */
    double next() noexcept
    {
        state = (state * 25214903917ull + 11ull) & mask;
        ++draws;
        return (double) (state >> 16) * (1.0 / 4294967296.0);
    }

    /** The next number, limited so that it can be compared with a probability. */
    double chance() noexcept { return std::min (next(), 0.9999999); }

    /** Bit `bit` of the current state. */
    bool bit (int bit) const noexcept { return ((state >> bit) & 1u) != 0; }
};

/** Re-synthesises the buffer from short grains read up to a bar earlier, with random reversing,
    octave jumps and stereo spread at high chaos, and crossfades it with the dry track by the
    track's `grainAmount`. An amount under 0.01, a tempo or rate that is not positive, or an empty
    buffer leaves it untouched; silent stretches draw no random numbers. Returns the number of
    numbers drawn, for checking. */
int grainify (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, const Part& track, std::uint32_t seed);

/** Cuts every bar of the song (not the tail after its last section) into 8 or 16 slices (16 for
    drums and percussion) and plays them in a new order drawn from `flipSeed`, with some slices
    reversed and fills on odd bars. A `flipSeed` of 0 or a tempo that is not positive does nothing. */
void flip (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat,
           const std::vector<Section>& sections);

/** The probabilities the flip draws against for a track; exposed for checking. */
struct FlipOdds
{
    int slicesPerBar = 8;
    double move = 0.0, subPosition = 0.0, reverse = 0.0, fill = 0.0;
};

FlipOdds flipOdds (const Part& track);
} // namespace sv::song::render
