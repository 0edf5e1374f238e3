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

/** N sections in series on both channels, sample by sample so the sections' recursions overlap.
    Works on copies so the compiler can keep the states out of memory the block might alias. */
template <int N> void runCascade (Biquad* const* leftSections, Biquad* const* rightSections, float* left, float* right, int n) noexcept
{
    Biquad a[N], b[N];
    for (int k = 0; k < N; ++k)
    {
        a[k] = *leftSections[k];
        b[k] = *rightSections[k];
    }
    for (int i = 0; i < n; ++i)
    {
        float x = left[i], y = right[i];
        for (int k = 0; k < N; ++k)
        {
            x = a[k].process (x);
            y = b[k].process (y);
        }
        left[i] = x;
        right[i] = y;
    }
    for (int k = 0; k < N; ++k)
    {
        *leftSections[k] = a[k];
        *rightSections[k] = b[k];
    }
}

/** Up to five sections in series on both channels; other counts do nothing. */
inline void runCascade (Biquad* const* leftSections, Biquad* const* rightSections, int count, float* left, float* right, int n) noexcept
{
    switch (count)
    {
        case 1:
            runCascade<1> (leftSections, rightSections, left, right, n);
            break;
        case 2:
            runCascade<2> (leftSections, rightSections, left, right, n);
            break;
        case 3:
            runCascade<3> (leftSections, rightSections, left, right, n);
            break;
        case 4:
            runCascade<4> (leftSections, rightSections, left, right, n);
            break;
        case 5:
            runCascade<5> (leftSections, rightSections, left, right, n);
            break;
        default:
            break;
    }
}
} // namespace sv
