#pragma once

// The composer's seeded random generator: a 48-bit linear congruential generator over a 64-bit
// state. Every writer seeds it in its own way so that two writers never share a draw; the same
// seed always replays the same sequence.

#include <algorithm>
#include <cstdint>

namespace sv::song::inline compose
{
class Rng
{
public:
    /** Starts from a raw state; only its low 48 bits ever matter. */
    explicit Rng (std::uint64_t initialState) noexcept : state (initialState) {}

    /** The seeding of the song target and the song writer. */
    static Rng forSong (std::uint32_t seed) noexcept { return Rng ((std::uint64_t) seed * 7919u + 17u); }

    /** Bits 16 to 47 of the next state. */
    std::uint32_t next() noexcept
    {
        state = state * 25214903917ull + 11ull;
        return (std::uint32_t) ((state >> 16) & 0xffffffffull);
    }

    /** An integer in 0 .. n - 1 (0 when n is not positive; one draw either way). */
    int below (int n) noexcept
    {
        const auto v = (std::uint64_t) next();
        return n > 0 ? (int) ((v * (std::uint64_t) n) >> 32) : 0;
    }

    /** A number in [0, 1). */
    float uniform() noexcept
    {
        const auto v = (float) next() * 2.3283064365386963e-10f; // 2^-32
        return std::min (v, 0.9999999f);
    }

    /** A draw that succeeds with the given chance. */
    bool chance (float p) noexcept { return uniform() < p; }

private:
    std::uint64_t state;
};
} // namespace sv::song::compose
