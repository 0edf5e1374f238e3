#pragma once

// Plays grains into the synth's work buffers: one at a time with a check per sample, or, for
// grains certain to play a whole chunk, four at a time with SIMD. The inner loop of the instrument.

#include "audio/grains/GrainSynth.h"

namespace sv::grains::GrainPlayback
{
struct Source
{
    const float* left;
    const float* right;
    double length; // samples
};

struct Output
{
    float* left;
    float* right;
    int numSamples;
};

/** True when the grain starts before this chunk, lives past its end and stays at least a sample
    away from either end of the source throughout. Audio thread. */
bool playsWholeChunk (const Synth::Grain& grain, const Source& source, int numSamples) noexcept;

/** Plays one grain from its start offset to the chunk's end; false when it ended. table is its
    window table (unused for the trapezoid and square). Audio thread. */
bool play (Synth::Grain& grain, const float* table, const Source& source, const Output& out) noexcept;

/** Plays grains that all pass playsWholeChunk and share a window kind: with the three tables for
    gaussian, hann and triangle grains, or null tables for trapezoid and square ones. Audio thread. */
void playSteady (Synth::Grain* const* grains, int count, const float* gaussian, const float* hann, const float* triangle,
                 const Source& source, const Output& out) noexcept;
} // namespace sv::grains::GrainPlayback
