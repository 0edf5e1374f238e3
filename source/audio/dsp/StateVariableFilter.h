#pragma once

#include <cmath>

namespace sv
{
/** One step of a trapezoidal state-variable filter on x, for any filter with the coefficients a1,
    a2, a3, k, the states s1, s2 and the outputs low, band, high: floats, or vectors whose lanes
    each do exactly these operations (so they match the one-filter form bit for bit). */
template <typename Filter, typename Value> inline void stateVariableStep (Filter& f, Value x) noexcept
{
    const Value e = x - f.s2;
    f.band = f.a1 * f.s1 + f.a2 * e;
    f.low = f.s2 + f.a2 * f.s1 + f.a3 * e;
    f.s1 = 2.0f * f.band - f.s1;
    f.s2 = 2.0f * f.low - f.s2;
    f.high = x - f.k * f.band - f.low;
}

/** Trapezoidal state-variable filter with low-, band- and high-pass outputs. Coefficients are set
    per block or chunk; processSample is cheap enough to run per sample. Single precision. */
struct StateVariableFilter
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    StateVariableFilter() { setCutoff (1000.0f, 1.0f, 48000.0); }

    StateVariableFilter (float cutoffHz, float damping, double sampleRate) { setCutoff (cutoffHz, damping, sampleRate); }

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

    void processSample (float x) noexcept { stateVariableStep (*this, x); }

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

/** N filters side by side in the lanes of one vector for a block (two for left and right, four for
    two such pairs): load them, run them, store them back. */
template <int N> struct FloatLanes; // the compiler's vector types can't take their size from a template
template <> struct FloatLanes<2>
{
    using type = float __attribute__ ((vector_size (8)));
};
template <> struct FloatLanes<4>
{
    using type = float __attribute__ ((vector_size (16)));
};

template <int N> struct StateVariableLanes
{
    using Lanes = typename FloatLanes<N>::type;
    Lanes a1, a2, a3, k, s1, s2, low, band, high;

    template <typename... Filters>
    explicit StateVariableLanes (const Filters&... f) noexcept
        : a1{ f.a1... }, a2{ f.a2... }, a3{ f.a3... }, k{ f.k... }, s1{ f.s1... }, s2{ f.s2... }, low{ f.low... }, band{ f.band... }, high{
              f.high...
          }
    {
        static_assert (sizeof...(Filters) == N);
    }

    void processSample (Lanes x) noexcept { stateVariableStep (*this, x); }

    template <typename... Filters> void store (Filters&... f) const noexcept
    {
        static_assert (sizeof...(Filters) == N);
        int i = 0;
        ((f.s1 = s1[i], f.s2 = s2[i], f.low = low[i], f.band = band[i], f.high = high[i], ++i), ...);
    }
};

using StateVariableFilterPair = StateVariableLanes<2>;
} // namespace sv
