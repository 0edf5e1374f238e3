#pragma once

#include <cstdint>

namespace sv
{
/** 32-bit xorshift white noise, from -1 up to just under 1. Cheap and reproducible from its seed. */
struct XorshiftNoise
{
    uint32_t state = 0x12345678u;

    XorshiftNoise() = default;
    explicit XorshiftNoise (uint32_t seed) : state (seed) {}

    uint32_t nextBits() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    float next() noexcept { return (float) (int32_t) nextBits() * (1.0f / 2147483648.0f); }
};

/** Stateless 32-bit finaliser: the same input always gives the same well-mixed output. */
constexpr uint32_t mix32 (uint32_t x) noexcept
{
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return x;
}

/** A value in [0, 1) that depends only on seed and salt. */
constexpr double hashUnit (uint32_t seed, uint32_t salt) noexcept
{
    return (double) (mix32 (seed ^ salt) >> 8) / 16777216.0;
}
} // namespace sv
