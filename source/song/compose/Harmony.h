#pragma once

// The composer's scales and progression tables. These are the composer's own copies, kept apart
// from the live instrument's tables so that each can be tuned without moving the other.

#include <array>
#include <cstddef>
#include <vector>

namespace sv::song::inline compose
{
enum ScaleId
{
    majorScale = 0,
    lydianScale = 1,
    mixolydianScale = 2,
    dorianScale = 3,
    minorScale = 4
};

struct Scale
{
    const char* name = "Major";
    std::array<int, 7> steps{ 0, 2, 4, 5, 7, 9, 11 };
    bool major = true;

    /** Semitones of a scale degree (any integer) above the tonic. */
    int semitones (int degree) const noexcept;

    /** True when the triad on the degree has a diminished fifth. */
    bool diminishedFifth (int degree) const noexcept;
};

/** One row of the scale table; ids outside 0-4 read as Major. */
const Scale& getScale (int id) noexcept;

/** A progression row, as scale degrees (2 or 4 of them): table calm below t 0.33, middle below
    0.62, tense above; the row is seed mod 6. */
std::vector<int> pickProgression (double t, int seed);

/** The degree that stands in for a degree 0-6 when a chord is substituted. */
int relativeDegree (int degree) noexcept;

/** x mod 7 into 0-6, for negative degrees too. */
inline int wrapDegree (int degree) noexcept
{
    return ((degree % 7) + 7) % 7;
}
} // namespace sv::song::compose
