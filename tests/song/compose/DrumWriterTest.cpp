/*
 * Checks the drum part that generate writes into a song. The tests fix a seed and a style, take
 * the drums part, and cut out bars by beat position, with four beats to a bar counted from a
 * section's startBar. They then compare start, pitch, length and velocity with the expected
 * figures for intros, build-ups, fills, style patterns and triplet rolls. Two tests also pass in a
 * reference profile with a measured pattern.
 */
#include "song/compose/Generate.h"
#include "song/compose/SongTarget.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
// The reference points into the song, so the song must outlive it; callers keep it in a local
// variable. Throwing makes a song without drums fail its test at once.
const Part& drumsOf (const Song& song)
{
    for (auto& p : song.parts)
        if (p.kind == PartKind::drums)
            return p;
    throw std::runtime_error ("no drums");
}

// Takes hits from `from` up to but not including `to`, in beats. Both ends are moved down by 1e-9,
// so a hit that rounding put just before a bar line counts to the bar it starts. A negative pitch
// takes any pitch.
std::vector<Note> hitsIn (const Part& part, double from, double to, int pitch = -1)
{
    std::vector<Note> notes;
    for (auto& n : part.notes)
        if (n.start >= from - 1e-9 && n.start < to - 1e-9 && (pitch < 0 || n.pitch == pitch))
            notes.push_back (n);
    // The sort is by start alone and not stable, so hits at the same time come in no fixed order.
    // Tests that index the result rely on single hits at each time.
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    return notes;
}

Options styled (juce::uint32 seed, int style)
{
    Options o;
    o.seed = seed;
    o.style = style;
    return o;
}

// A reference whose drum steps were measured: kick on 1 and the "and" of 3, snare on 2 and 4,
// and a strong hat on the second sixteenth only.
Profile grooveReference (float busy)
{
    Profile p;
    p.valid = true;
    p.bpm = 90.0;
    p.busy = busy;
    // A pattern index counts sixteenths of the bar, a quarter beat each: kick 10 is beat 2.5,
    // snares 4 and 12 are beats 1 and 3, and hat 1 is beat 0.25.
    p.hasPattern = true;
    p.kickPattern[0] = 1.0f;
    p.kickPattern[10] = 0.9f;
    p.snarePattern[4] = 1.0f;
    p.snarePattern[12] = 1.0f;
    p.hatPattern[1] = 1.0f;
    return p;
}
} // namespace

TEST (DrumWriter, QuietIntroHasHatsInItsSecondHalfOnly)
{
    for (int style = 0; style <= 5; ++style)
    {
        const auto song = generate ({}, {}, styled (9, style));
        const auto& intro = song.sections.front();
        ASSERT_EQ (intro.bars, 8);
        const auto& drums = drumsOf (song);
        // Bars 0 to 3 are beats 0 to 16 and hold no drums of any pitch.
        EXPECT_TRUE (hitsIn (drums, 0.0, 16.0).empty()) << style;
        for (int bar = 4; bar < 8; ++bar)
        {
            const auto hits = hitsIn (drums, 4.0 * bar, 4.0 * (bar + 1));
            ASSERT_EQ (hits.size(), 4u) << style;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_DOUBLE_EQ (hits[(size_t) k].start, 4.0 * bar + k);
                EXPECT_EQ (hits[(size_t) k].pitch, style == brushes ? 46 : 42);
                EXPECT_FLOAT_EQ (hits[(size_t) k].velocity, 0.3f);
            }
        }
    }
}

TEST (DrumWriter, BuildUpBeforeEveryLaterChorus)
{
    for (juce::uint32 seed = 0; seed < 12; ++seed)
    {
        const auto song = generate ({}, {}, styled (seed, (int) seed % 6));
        const auto& drums = drumsOf (song);
        int choruses = 0;
        // Starts at 1 because the build-up takes the bar before the chorus, which section 0 does
        // not have.
        for (size_t i = 1; i < song.sections.size(); ++i)
        {
            // Matches names that begin with "chorus"; "pre-chorus 1" has the word further in and
            // is passed over.
            if (song.sections[i].name.rfind ("chorus", 0) != 0)
                continue;
            ++choruses;
            const auto cs = 4.0 * song.sections[i].startBar;
            const auto roll = hitsIn (drums, cs - 4.0, cs);
            // Hits of any pitch are counted, so ten means that the usual beat is silent in this
            // bar and the snare roll stands alone.
            ASSERT_EQ (roll.size(), 10u);
            // Four eighths, then six sixteenths, then half a beat of silence before the chorus.
            // Velocity climbs by 0.04 in the eighths and by 0.0625 in the sixteenths: 0.55, 0.6125
            // and so on to 0.8625.
            const double at[] = { -4, -3.5, -3, -2.5, -2, -1.75, -1.5, -1.25, -1, -0.75 };
            const float velocity[] = { 0.4f, 0.44f, 0.48f, 0.52f, 0.55f, 0.6125f, 0.675f, 0.7375f, 0.8f, 0.8625f };
            for (size_t k = 0; k < 10; ++k)
            {
                EXPECT_DOUBLE_EQ (roll[k].start, cs + at[k]);
                EXPECT_EQ (roll[k].pitch, 38);
                EXPECT_NEAR (roll[k].velocity, velocity[k], 1e-6);
                EXPECT_DOUBLE_EQ (roll[k].length, 0.1);
            }
            // The window of 0.001 beat takes just the hits on the downbeat. Two of them share
            // pitch 46, so the length has to tell them apart.
            const auto landing = hitsIn (drums, cs, cs + 0.001);
            auto has = [&] (int pitch, double length, float v)
            {
                return std::any_of (landing.begin(), landing.end(),
                                    [&] (const Note& n)
                                    { return n.pitch == pitch && n.length == length && std::abs (n.velocity - v) < 1e-6f; });
            };
            EXPECT_TRUE (has (36, 0.1, 1.0f));
            EXPECT_TRUE (has (46, 0.1, 0.95f));
            EXPECT_TRUE (has (46, 0.5, 0.7f)); // the crash of a chorus's first bar
        }
        EXPECT_EQ (choruses, 3);
    }
}

TEST (DrumWriter, FillIntoALouderSection)
{
    // Verse 1 (0.5) runs into pre-chorus 1 (0.62): its last bar ends on two snares and two toms.
    for (int style = 0; style <= 5; ++style)
    {
        const auto song = generate ({}, {}, styled (4, style));
        const auto& verse = song.sections[1];
        ASSERT_EQ (verse.name, "verse 1");
        // Sections count in bars: the last bar of a verse that starts at bar 8 and has 8 bars
        // begins at 4 * (8 + 8 - 1) = 60.
        const auto lastBar = 4.0 * (verse.startBar + verse.bars - 1);
        const auto toms = hitsIn (drumsOf (song), lastBar, lastBar + 4.0, 45);
        ASSERT_EQ (toms.size(), 2u) << style;
        EXPECT_DOUBLE_EQ (toms[0].start, lastBar + 3.5);
        EXPECT_FLOAT_EQ (toms[0].velocity, 0.76f);
        EXPECT_FLOAT_EQ (toms[1].velocity, 0.84f);
        // The chorus into the quieter verse 2 gets none.
        const auto& chorus = song.sections[3];
        const auto chorusEnd = 4.0 * (chorus.startBar + chorus.bars);
        EXPECT_TRUE (hitsIn (drumsOf (song), chorusEnd - 4.0, chorusEnd, 45).empty());
    }
}

TEST (DrumWriter, StyleBarsHaveTheirBackbone)
{
    // The listed hits must be present, and further hits in the bar are allowed. Offsets such as
    // 0.56 and 0.59 are off-beat hats played later than the even 0.5, and 1.6667 is the last third
    // of beat 1.
    struct Case
    {
        int style;
        std::vector<std::pair<double, int>> hits; // offset in the bar, pitch
    } const cases[] = {
        { dusty, { { 0.0, 36 }, { 1.0, 38 }, { 3.0, 38 }, { 0.56, 42 } } },
        { boomBap, { { 0.0, 36 }, { 1.75, 36 }, { 2.5, 36 }, { 1.0, 38 }, { 0.59, 42 } } },
        { trap, { { 0.0, 36 }, { 2.5, 36 }, { 2.0, 39 }, { 0.5, 42 } } },
        { house, { { 0.0, 36 }, { 1.0, 36 }, { 2.0, 36 }, { 3.0, 36 }, { 1.0, 39 }, { 0.5, 46 } } },
        { brushes, { { 0.0, 36 }, { 1.0, 38 }, { 1.6666666666666665, 46 } } },
        { electronic, { { 0.0, 36 }, { 2.5, 36 }, { 1.0, 38 }, { 0.25, 42 } } },
    };
    for (auto& c : cases)
    {
        const auto song = generate ({}, {}, styled (2, c.style));
        const auto& verse = song.sections[1]; // energy 0.5
        // The second bar of the verse is used, so the hits that mark the start of the section do
        // not matter.
        const auto start = 4.0 * (verse.startBar + 1);
        const auto bar = hitsIn (drumsOf (song), start, start + 4.0);
        for (auto [offset, pitch] : c.hits)
            EXPECT_TRUE (std::any_of (bar.begin(), bar.end(),
                                      [&] (const Note& n) { return std::abs (n.start - start - offset) < 1e-9 && n.pitch == pitch; }))
                << styleName (c.style) << " " << offset << " " << pitch;
    }
}

TEST (DrumWriter, TrapRollsWithTripletSteps)
{
    // A triplet roll is three hats a sixth of a beat apart, at 0.35, 0.5167 and 0.6833.
    int found = 0;
    for (juce::uint32 seed = 0; seed < 10 && found == 0; ++seed)
    {
        const auto song = generate ({}, {}, styled (seed, trap));
        const auto& drums = drumsOf (song);
        for (auto& n : drums.notes)
        {
            const auto inBeat = std::fmod (n.start, 1.0);
            // Looks for the middle hat of a roll, at 0.5 + 1/6 = 0.6667 of a beat. Its neighbours
            // then lie at 0.5 and 0.8333.
            if (n.pitch != 42 || std::abs (inBeat - 0.5 - 1.0 / 6.0) > 1e-9)
                continue;
            const auto before = hitsIn (drums, n.start - 1.0 / 6.0, n.start, 42);
            ASSERT_FALSE (before.empty());
            if (std::abs (before.back().velocity - 0.35f) > 1e-6f || std::abs (n.velocity - 0.5166667f) > 1e-5f)
                continue; // faded in the outro
            // Starting 0.01 later leaves out the middle hat itself, and 0.2 is just wide enough to
            // reach the next one at 0.1667.
            const auto after = hitsIn (drums, n.start + 0.01, n.start + 0.2, 42);
            ASSERT_FALSE (after.empty());
            EXPECT_NEAR (after.front().start - n.start, 1.0 / 6.0, 1e-9);
            EXPECT_NEAR (after.front().velocity, 0.6833333f, 1e-5);
            ++found;
        }
    }
    // Without this the test would pass when no seed produced a roll at full velocity.
    EXPECT_GT (found, 0);
}

TEST (DrumWriter, ReferenceGrooveDrivesKicksAndSnaresButNeverTrapHats)
{
    for (int style : { (int) dusty, (int) trap })
    {
        const auto song = generate (grooveReference (0.3f), {}, styled (6, style));
        const auto& verse = song.sections[1];
        ASSERT_EQ (verse.name, "verse 1");
        // The last bar is left out because verse 1 ends with a fill into the pre-chorus, which
        // changes the pattern.
        for (int b = 0; b < verse.bars - 1; ++b)
        {
            const auto start = 4.0 * (verse.startBar + b);
            const auto bar = hitsIn (drumsOf (song), start, start + 4.0);
            auto at = [&] (double offset, int pitch)
            {
                return std::any_of (bar.begin(), bar.end(),
                                    [&] (const Note& n) { return std::abs (n.start - start - offset) < 1e-9 && n.pitch == pitch; });
            };
            EXPECT_TRUE (at (0.0, 36));
            EXPECT_TRUE (at (2.5, 36));
            EXPECT_TRUE (at (1.0, 38));
            EXPECT_TRUE (at (3.0, 38));
            // The reference's strong second sixteenth is a hat for dusty; trap plays its own grid.
            EXPECT_EQ (at (0.25, 42), style != trap) << styleName (style) << " bar " << b;
            EXPECT_EQ (at (0.5, 42), style == trap);
        }
    }
}

TEST (DrumWriter, VelocitiesStayInRange)
{
    for (juce::uint32 seed = 0; seed < 60; ++seed)
    {
        const auto song =
            generate (seed % 2 == 0 ? grooveReference ((float) (seed % 10) / 10.0f) : Profile{}, {}, styled (seed, (int) seed % 6));
        for (auto& n : drumsOf (song).notes)
        {
            EXPECT_GE (n.velocity, 0.05f);
            EXPECT_LE (n.velocity, 1.0f);
            // Lengths are compared exactly, so they have to be these two constants and not results
            // of arithmetic.
            EXPECT_TRUE (n.length == 0.1 || (n.length == 0.5 && n.pitch == 46));
        }
    }
}
