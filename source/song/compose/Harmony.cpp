/*
 * Keeps the scales and chord progressions in constant tables and answers lookups in them. Ids and
 * seeds outside a table are replaced or wrapped before indexing. Degrees count from 0 on the
 * tonic, and wrapDegree brings them into range wherever one picks a table entry.
 */
#include "song/compose/Harmony.h"

namespace sv::song::inline compose
{
namespace
{
    const std::array<Scale, 5> scales{ {
        { "Major", { 0, 2, 4, 5, 7, 9, 11 }, true },
        { "Lydian", { 0, 2, 4, 6, 7, 9, 11 }, true },
        { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 }, true },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 }, false },
        { "Minor", { 0, 2, 3, 5, 7, 8, 10 }, false },
    } };

    using Row = std::vector<int>;
    const Row calm[6] = { { 0, 4, 5, 3 }, { 0, 5, 3, 4 }, { 0, 3, 0, 4 }, { 3, 4, 0, 0 }, { 0, 2, 3, 3 }, { 0, 3 } };
    const Row middle[6] = { { 5, 3, 0, 4 }, { 0, 5, 1, 4 }, { 3, 0, 4, 5 }, { 0, 2, 5, 3 }, { 5, 4, 3, 4 }, { 0, 5 } };
    const Row tense[6] = { { 5, 3, 4, 2 }, { 1, 4, 0, 5 }, { 5, 6, 3, 4 }, { 3, 4, 2, 5 }, { 5, 1, 2, 4 }, { 5, 3 } };
} // namespace

int Scale::semitones (int degree) const noexcept
{
    // Rounds down for negative degrees too: -1 gives octave -1 and step 6, in Major -12 + 11 = -1.
    const auto octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return 12 * octave + steps[(std::size_t) wrapDegree (degree)];
}

bool Scale::diminishedFifth (int degree) const noexcept
{
    // In Major this holds for degree 6: degree 10 is 17 semitones up, degree 6 is 11.
    return semitones (degree + 4) - semitones (degree) == 6;
}

const Scale& getScale (int id) noexcept
{
    return scales[(std::size_t) (id >= 0 && id < 5 ? id : 0)];
}

std::vector<int> pickProgression (double t, int seed)
{
    const auto row = (std::size_t) (((seed % 6) + 6) % 6);
    if (t < 0.33)
        return calm[row];
    if (t < 0.62)
        return middle[row];
    return tense[row];
}

int relativeDegree (int degree) noexcept
{
    static constexpr int relative[7] = { 5, 3, 4, 1, 2, 0, 4 };
    return relative[wrapDegree (degree)];
}
} // namespace sv::song::compose
