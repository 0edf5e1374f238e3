#pragma once

#include <cmath>

namespace sv
{
/** Trapezoidal state-variable filter with low-, band- and high-pass outputs. Coefficients are set
    per block or chunk; processSample is cheap enough to run per sample. Single precision. */
struct StateVariableFilter
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    StateVariableFilter() { setCutoff (1000.0f, 1.0f, 48000.0); }

    StateVariableFilter (float cutoffHz, float damping, double sampleRate)
    {
        setCutoff (cutoffHz, damping, sampleRate);
    }

    /** Sets coefficients only; the states carry on. The angle is formed in single precision. */
    void setCutoff (float cutoffHz, float damping, double sampleRate) noexcept
    {
        const float angle = 3.14159265358979323846f * cutoffHz / (float) sampleRate;
        const float g = std::tan (angle);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void reset() noexcept { s1 = s2 = low = band = high = 0.0f; }

    void processSample (float x) noexcept
    {
        const float e = x - s2;
        band = a1 * s1 + a2 * e;
        low = s2 + a2 * s1 + a3 * e;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        high = x - k * band - low;
    }

    float lowPass (float x) noexcept
    {
        processSample (x);
        return low;
    }

    float bandPass (float x) noexcept
    {
        processSample (x);
        return band;
    }

    float highPass (float x) noexcept
    {
        processSample (x);
        return high;
    }
};

/** A left and a right filter run as one two-lane vector for a block: each lane does exactly the
    operations of StateVariableFilter::processSample, so the outputs match it bit for bit. Load
    the pair, run it, store it back. */
struct StateVariableFilterPair
{
    using Lanes = float __attribute__ ((vector_size (8)));
    Lanes a1, a2, a3, k, s1, s2, low, band, high;

    StateVariableFilterPair (const StateVariableFilter& l, const StateVariableFilter& r) noexcept
        : a1 { l.a1, r.a1 }, a2 { l.a2, r.a2 }, a3 { l.a3, r.a3 }, k { l.k, r.k }, s1 { l.s1, r.s1 }, s2 { l.s2, r.s2 },
          low { l.low, r.low }, band { l.band, r.band }, high { l.high, r.high }
    {
    }

    void processSample (Lanes x) noexcept
    {
        const Lanes e = x - s2;
        band = a1 * s1 + a2 * e;
        low = s2 + a2 * s1 + a3 * e;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        high = x - k * band - low;
    }

    void store (StateVariableFilter& l, StateVariableFilter& r) const noexcept
    {
        l.s1 = s1[0], r.s1 = s1[1];
        l.s2 = s2[0], r.s2 = s2[1];
        l.low = low[0], r.low = low[1];
        l.band = band[0], r.band = band[1];
        l.high = high[0], r.high = high[1];
    }
};
} // namespace sv
