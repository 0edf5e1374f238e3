#pragma once

namespace sv
{
/** One cookbook biquad section in transposed direct form II. Coefficients are designed in double
    precision and stored as floats, already divided by a0. A new section passes sound unchanged. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    inline float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }

    /** Coefficient designs; they leave the state alone so a filter can be re-tuned per block. */
    void setLowPass (double hz, double q, double sampleRate) noexcept;
    void setHighPass (double hz, double q, double sampleRate) noexcept;
    void setPeak (double hz, double gainDb, double q, double sampleRate) noexcept;
    void setHighShelf (double hz, double gainDb, double q, double sampleRate) noexcept;
    void setPassThrough() noexcept;

private:
    void store (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
};
} // namespace sv
