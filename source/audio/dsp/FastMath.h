#pragma once

// Per-sample level maths for effects: natural log and exp within about 1e-5 relative of the real
// functions (well under 0.001 dB), tanh within a few float steps, several times cheaper than the
// library calls.

#include <cstdint>
#include <cstring>

namespace sv::fastmath
{
/** ln(x) for positive, finite, normal x. */
inline float ln (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const int exponent = (int) ((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u; // mantissa in [1, 2)
    float m;
    std::memcpy (&m, &bits, sizeof m);
    // ln m = 2 atanh t with t = (m - 1) / (m + 1) <= 1/3
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float lnM = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
    return lnM + (float) exponent * 0.69314718f;
}

/** e^x; inputs below -87 give 0 and above 88 the largest float. Branch-free, so block loops vectorise. */
inline float exp (float x) noexcept
{
    const bool underflow = x < -87.0f;
    x = underflow ? 0.0f : (x > 88.0f ? 88.0f : x);
    const float y = x * 1.44269504f; // log2 e
    const int truncated = (int) y;
    const int n = truncated - (y < (float) truncated ? 1 : 0); // floor
    const float f = (y - (float) n) * 0.69314718f;             // in [0, ln 2)
    const float p = 1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6.0f + f * (1.0f / 24.0f + f * (1.0f / 120.0f + f * (1.0f / 720.0f))))));
    const std::uint32_t bits = (std::uint32_t) (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return underflow ? 0.0f : p * scale;
}

/** e^x for |x| <= 18 within about an ulp of std::exp (Cody-Waite reduction and the Cephes
    polynomial), branch-free so block loops vectorise. */
inline float expNear (float x) noexcept
{
    constexpr float round = 12582912.0f; // 1.5 x 2^23: adding and taking it away rounds to an integer
    const float n = (x * 1.44269504f + round) - round;
    const float r = (x - n * 0.693359375f) - n * -2.12194440e-4f;
    float p = 1.9875691500e-4f * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const std::uint32_t bits = (std::uint32_t) ((int) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

/** tanh within a few float steps of std::tanh. Branch-free, so saturator loops vectorise: a short odd
    polynomial near zero, (e^2x - 1) / (e^2x + 1) beyond (Cody-Waite reduction and the Cephes
    polynomial for the exponential). */
inline float tanh (float x) noexcept
{
    const float small = x * x;
    float q = -5.70498872745e-3f * small + 2.06390887954e-2f;
    q = q * small - 5.37397155531e-2f;
    q = q * small + 1.33314422036e-1f;
    q = q * small - 3.33332819422e-1f;
    const float nearZero = x + x * small * q;

    const float e = expNear (2.0f * (x < -9.0f ? -9.0f : (x > 9.0f ? 9.0f : x)));
    const float farOut = (e - 1.0f) / (e + 1.0f);

    return small < 0.390625f ? nearZero : farOut; // |x| < 0.625
}
} // namespace sv::fastmath
