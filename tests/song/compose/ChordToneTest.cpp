/*
 * Checks isChordTone, which tells from a tonic, seven scale steps and a scale degree whether the
 * note lies in a chord. Hand-picked cases in C major cover triads, sevenths, negative and extreme
 * degrees, and another test shows that bass and valid have no influence. The last test walks a
 * JSON table of chords and scales, rebuilds each chord with the same helper and compares the
 * answers with the tones listed there.
 */
#include "song/compose/ChordTone.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <limits>
#include <set>

using sv::song::chords::Chord;
using sv::song::hook::isChordTone;

namespace
{
constexpr std::array<int, 7> major{ 0, 2, 4, 5, 7, 9, 11 };

// A seventhSemis value counts only when seventh is set: chord (7) carries the default 10, yet F is
// not among its tones.
Chord chord (int root, bool minor = false, bool diminished = false, bool seventh = false, int seventhSemis = 10)
{
    Chord c;
    c.root = root;
    c.minor = minor;
    c.diminished = diminished;
    c.seventh = seventh;
    c.seventhSemis = seventhSemis;
    return c;
}
} // namespace

TEST (ChordTone, TriadsSeventhsAndOctaves)
{
    struct Case
    {
        Chord chord;
        int degree;
        bool tone;
    };
    // Degrees wrap by sevens with a remainder that is never negative: -5 is step 2 (E). Tones wrap
    // at twelve: the seventh of G is 7 + 10 = 17, which is 5 (F), and the diminished fifth of B is
    // 11 + 6 = 17, the same F.
    const Case cases[] = {
        { chord (0), 0, true },
        { chord (0), 2, true },
        { chord (0), 4, true },
        { chord (0), 1, false },
        { chord (0), 3, false },
        { chord (0), 5, false },
        { chord (0), 6, false },
        { chord (0), 7, true },
        { chord (0), -5, true },
        { chord (0), -3, true },
        { chord (0), -7, true },
        { chord (9, true), 5, true },
        { chord (9, true), 0, true },
        { chord (9, true), 2, true },
        { chord (9, true), 4, false },
        { chord (11, false, true), 3, true },
        { chord (11, false, true), 1, true },
        { chord (11, false, true), 4, false },
        { chord (7, false, false, true, 10), 3, true },
        { chord (7), 3, false },
        { chord (0, false, false, true, 11), 6, true },
        { chord (0, false, false, true, 10), 6, false },
        { chord (0), -8, false },
        { chord (7), -8, true }, // -8 is step 6 (B) an octave down
        // Extreme degrees: INT_MIN is step 5 (A), INT_MAX step 1 (D).
        { chord (9, true), std::numeric_limits<int>::min(), true },
        { chord (0), std::numeric_limits<int>::min(), false },
        { chord (2, true), std::numeric_limits<int>::max(), true },
        { chord (0), std::numeric_limits<int>::max(), false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "root " << c.chord.root << " degree " << c.degree);
        EXPECT_EQ (isChordTone (0, major, c.degree, c.chord), c.tone);
    }
}

TEST (ChordTone, ValidFlagAndBassAreNotRead)
{
    auto c = chord (0);
    c.bass = 2; // C/D: the D is the bass, not a chord tone
    c.valid = false;
    EXPECT_FALSE (isChordTone (0, major, 1, c));
    EXPECT_TRUE (isChordTone (0, major, 2, c));
}

// Every degree over every chord of twelve roots and nine qualities, for four scales on each tonic,
// checked against chord tones and scale notes taken from an independent music-theory library.
TEST (ChordTone, AgreesWithAMusicTheoryTable)
{
    auto file = juce::File (SV_TEST_DATA_DIR).getChildFile ("chord_tones_tonal.json");
    auto json = juce::JSON::parse (file);
    auto* chords = json["chords"].getArray();
    auto* scales = json["scales"].getArray();
    // A table that cannot be read gives null here and stops the test before the pointers are used.
    ASSERT_NE (chords, nullptr);
    ASSERT_NE (scales, nullptr);
    ASSERT_EQ (chords->size(), 12 * 9);
    ASSERT_EQ (scales->size(), 12 * 4);

    int checks = 0;
    for (auto& s : *scales)
    {
        const int tonic = s["tonic"];
        std::array<int, 7> notes{}, steps{};
        for (int i = 0; i < 7; ++i)
        {
            notes[(size_t) i] = s["notes"][i];
            // Adding 12 first keeps the remainder from going negative when a note's number is
            // below the tonic: for G (7) and F sharp (6), 6 - 7 + 12 = 11.
            steps[(size_t) i] = (notes[(size_t) i] - tonic + 12) % 12;
        }
        for (auto& c : *chords)
        {
            Chord ch = chord (c["root"], c["minor"], c["diminished"], c["seventh"], c["seventhSemis"]);
            std::set<int> tones;
            for (auto& t : *c["tones"].getArray())
                tones.insert ((int) t);
            for (int degree = -15; degree <= 15; ++degree)
            {
                // The remainder in C++ takes the sign of the degree, so it is lifted back: -15 % 7
                // = -1, then 6, the seventh note of the scale.
                const int note = notes[(size_t) (((degree % 7) + 7) % 7)];
                const bool want = tones.count (note) > 0;
                if (isChordTone (tonic, steps, degree, ch) != want)
                    ADD_FAILURE() << s["name"].toString() << " degree " << degree << " over " << c["symbol"].toString();
                ++checks;
            }
        }
    }
    // 48 scales by 108 chords by 31 degrees make 160704 comparisons, which proves that no loop was
    // cut short.
    EXPECT_EQ (checks, 48 * 108 * 31);
}
