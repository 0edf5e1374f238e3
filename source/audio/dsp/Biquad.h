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

/** The left and right sections of one filter side by side in one vector (lanes 0 and 1; the other
    two stay zero). Each lane does exactly what Biquad::process does, so the output matches it bit
    for bit at about half the instructions. */
struct BiquadPair
{
    using Lanes = float __attribute__ ((vector_size (16)));
    Lanes b0, b1, b2, a1, a2, s1, s2;

    BiquadPair() noexcept = default;
    BiquadPair (const Biquad& l, const Biquad& r) noexcept
        : b0{ l.b0, r.b0, 0.0f, 0.0f }, b1{ l.b1, r.b1, 0.0f, 0.0f }, b2{ l.b2, r.b2, 0.0f, 0.0f }, a1{ l.a1, r.a1, 0.0f, 0.0f },
          a2{ l.a2, r.a2, 0.0f, 0.0f }, s1{ l.s1, r.s1, 0.0f, 0.0f }, s2{ l.s2, r.s2, 0.0f, 0.0f }
    {
    }

    inline Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** Hands the states back to the two sections. */
    void store (Biquad& l, Biquad& r) const noexcept
    {
        l.s1 = s1[0];
        l.s2 = s2[0];
        r.s1 = s1[1];
        r.s2 = s2[1];
    }
};

/** N sections in series on both channels, sample by sample so the sections' recursions overlap, the
    left and right sections of each stage as one pair. Works on copies so the compiler can keep the
    states out of memory the block might alias. */
template <int N> void runCascade (Biquad* const* leftSections, Biquad* const* rightSections, float* left, float* right, int n) noexcept
{
    BiquadPair pairs[N];
    for (int k = 0; k < N; ++k)
        pairs[k] = BiquadPair (*leftSections[k], *rightSections[k]);
    for (int i = 0; i < n; ++i)
    {
        BiquadPair::Lanes x{ left[i], right[i], 0.0f, 0.0f };
        for (int k = 0; k < N; ++k)
            x = pairs[k].process (x);
        left[i] = x[0];
        right[i] = x[1];
    }
    for (int k = 0; k < N; ++k)
        pairs[k].store (*leftSections[k], *rightSections[k]);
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
