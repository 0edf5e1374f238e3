#pragma once

// The vocal compressor's static curve: what the processor applies and the panel draws.

#include "audio/chain/VocalParams.h"

#include <cmath>

namespace sv::chain
{
/** The threshold (dB) and ratio that one amount (0..1) sets: -8 dB at 1.5 : 1 up to -32 dB at 6 : 1. */
struct CompShape
{
    float threshold = -8.0f;
    float ratio = 1.5f;
};

inline CompShape compShape (float amount) noexcept
{
    return { -8.0f - 24.0f * amount, 1.5f + 4.5f * amount };
}

/** The output level (dB) for an input level (dB), with an 8 dB soft knee around the threshold.
    Pure; any thread. */
inline float compCurve (const CompShape& shape, float inDb) noexcept
{
    const float over = inDb - shape.threshold;
    const float knee = inDb + (1.0f / shape.ratio - 1.0f) * (over + 4.0f) * (over + 4.0f) / 16.0f;
    const float above = shape.threshold + over / shape.ratio;
    return 2.0f * over < -8.0f ? inDb : (std::abs (2.0f * over) <= 8.0f ? knee : above);
}

inline float compCurve (const Params& params, float inDb) noexcept
{
    return compCurve (compShape (params.compAmount), inDb);
}
} // namespace sv::chain
