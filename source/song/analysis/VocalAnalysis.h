#pragma once

// Vocal analysis: listens to a vocal take and sets up its effect chain for it (low cut, boxiness,
// presence, air, de-essing, compression), with one advice line per decision. Pure; any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline analysis::vocal
{
/** One biquad section in transposed direct form II, all single precision. */
struct Bq
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    /** Cookbook low-pass or high-pass with Q 0.7; the corner is held below 0.45 x rate. */
    static Bq lowPass (double hz, double rate);
    static Bq highPass (double hz, double rate);

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** The chain set up for the take; `analysis` holds the advice lines joined by "\n". Only the
    fields the analysis decides change; everything else comes back as it went in. */
VocalChain analyze (const juce::AudioBuffer<float>& take, double rate, VocalChain chain);
} // namespace sv::song::analysis::vocal
