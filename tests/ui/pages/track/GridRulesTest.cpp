// The grids' shared rules: the loop range, the view, the audition hits, clearing, copying across
// sections, the undo copies, picks and the toolbar's texts.

#include "ui/pages/track/GridRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace grid = sv::ui::grid;
using sv::song::Note;
using sv::song::Section;

// These tests pin the arithmetic behind the track grids by calling free functions on plain values,
// with no component or audio device. Positions are in beats, four to a bar, while sections give
// their start and length in bars, so a section at bar 8 begins at beat 32. Ranges include their
// start and leave out their end, and -1 to -1 stands for no pick. Clearing, copying and undo
// change the caller's note list in place, so those tests build a list, run the rule and compare
// what is left.
Note hit (double start, int pitch = 36, double length = 0.25)
{
    return { start, length, pitch, 0.8f, false, -1 };
}

// Sorted, because the copy tests care which starts exist and not where in the list a copy was put.
std::vector<double> startsOf (const grid::Notes& notes)
{
    std::vector<double> starts;
    for (const auto& n : notes)
        starts.push_back (n.start);
    std::sort (starts.begin(), starts.end());
    return starts;
}

TEST (GridRules, LoopRangeIsThePickElseTheBarsInViewHeldToEightBarsAndTheSong)
{
    // Both edges of the view follow the one-beat rule. A view from 1.1 to 9.1 reaches 1.1 beats
    // into the bar at 8, so that bar counts and the loop ends at 12; one from 0.9 to 8.9 reaches
    // only 0.9 beats in and ends at 8.
    const struct
    {
        double pickStart, pickEnd, viewStart, viewBeats, song;
        grid::Range want;
    } cases[] = {
        { 8, 16, 0, 64, 200, { 8, 16 } },    // picked bars win
        { 8, 8, 6, 64, 200, { 8, 40 } },     // an empty pick counts as none; 8 bars at most
        { -1, -1, 6, 64, 200, { 8, 40 } },   // a bar cut off by two beats is not in view
        { -1, -1, 0.9, 8, 200, { 0, 8 } },   // a bar cut off by at most a beat is
        { -1, -1, 1.1, 8, 200, { 4, 12 } },  // ... and by more is not
        { -1, -1, 0, 16, 8, { 0, 8 } },      // never past the song
        { -1, -1, 29.5, 2, 32, { 32, 36 } }, // over a beat into the last bar: the 4 beats after the end
    };
    for (const auto& c : cases)
    {
        const auto r = grid::loopRange (c.pickStart, c.pickEnd, { c.viewStart, c.viewBeats }, c.song);
        EXPECT_EQ (r, c.want) << c.pickStart << "-" << c.pickEnd << " view " << c.viewStart << "+" << c.viewBeats << " song " << c.song
                              << ": " << r.a << "-" << r.b;
    }
}

TEST (GridRules, ZoomKeepsTheBeatUnderThePointerAndTheViewInsideTheSong)
{
    // the beat under the pointer stays where it is while nothing is clamped
    const auto in = grid::zoomAbout ({ 8, 16 }, 0.625, 12, 200);
    // 16 x 0.625 = 10 beats. The pointer at 12 sits a quarter of the way across, so the new view
    // starts at 12 - 2.5 = 9.5, well inside the song.
    EXPECT_DOUBLE_EQ (in.beats, 10);
    EXPECT_DOUBLE_EQ ((12 - in.start) / in.beats, (12 - 8) / 16.0);

    // "-" over and over never passes the song, "+" never goes below 2 beats
    grid::View v{ 30, 16 };
    // 16 grows to 25.6, and the next step would give 40.96, so from there on the length is held to
    // the song's 40 and the start can only be 0.
    for (int i = 0; i < 20; ++i)
    {
        v = grid::zoomAbout (v, 1.6, v.start + v.beats / 2, 40);
        EXPECT_LE (v.beats, 40);
        EXPECT_GE (v.start, 0);
        // The slack allows for rounding when start and length are added.
        EXPECT_LE (v.start + v.beats, 40 + 1e-9);
    }
    EXPECT_EQ (v, (grid::View{ 0, 40 }));
    // From 40 beats the seventh step would reach about 1.49, so the rest of the loop checks that
    // the lower limit holds when hit repeatedly.
    for (int i = 0; i < 20; ++i)
        v = grid::zoomAbout (v, 0.625, v.start + v.beats / 2, 40);
    EXPECT_DOUBLE_EQ (v.beats, 2);

    // a song shorter than 2 beats still shows 2; broken values come back finite
    EXPECT_EQ (grid::clampView ({ 5, 1 }, 1), (grid::View{ 0, 2 }));
    // NaN compares false with every number, so a plain minimum and maximum may let it through. The
    // test asks only for a finite result, not for particular values.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto& odd : { grid::View{ nan, 16 }, grid::View{ 4, nan }, grid::View{ inf, -inf } })
    {
        const auto held = grid::clampView (odd, 64);
        EXPECT_TRUE (std::isfinite (held.start) && std::isfinite (held.beats));
    }
    const auto same = grid::zoomAbout ({ 4, 8 }, nan, 6, 64);
    EXPECT_EQ (same, (grid::View{ 4, 8 })) << "a broken factor zooms nothing";
    // The width is a divisor when a pixel becomes a beat, so zero or less must be caught first;
    // the answer is then the view's start.
    EXPECT_EQ (grid::beatAt (50.0f, 132, 0, { 4, 8 }), 4.0) << "a grid with no width maps nothing";
    EXPECT_EQ (grid::beatAt (50.0f, 132, -80, { 4, 8 }), 4.0);
}

TEST (GridRules, LoopHitsTakeTheStartsInTheRangeDrumsWithoutLengthMelodyCutAtTheEnd)
{
    // The two outer hits lie 0.0000005 beats before an edge. The same tolerance applies at both
    // ends, so a hit just before 8 belongs to the loop that starts there and is not heard in both.
    const grid::Notes notes{ hit (3.9999995, 36), hit (4, 38, 2), hit (7.5, 42, 3), hit (7.9999995, 46), hit (8, 49) };
    const auto drums = grid::loopHits (notes, { 4, 8 }, true);
    ASSERT_EQ (drums.size(), 3u) << "a start just before the range counts, one just before its end does not";
    EXPECT_EQ (drums[0].note, 36);
    EXPECT_DOUBLE_EQ (drums[0].time, 4) << "a drum hit is kept inside the loop";
    EXPECT_EQ (drums[1].note, 38);
    EXPECT_EQ (drums[2].note, 42);
    for (const auto& h : drums)
        EXPECT_EQ (h.length, 0.0);

    const auto melody = grid::loopHits (notes, { 4, 8 }, false);
    ASSERT_EQ (melody.size(), 3u);
    EXPECT_DOUBLE_EQ (melody[1].length, 2);
    // 7.5 + 3 would end at 10.5; the loop ends at 8, which leaves 0.5.
    EXPECT_DOUBLE_EQ (melody[2].length, 0.5) << "a note is cut at the loop's end";
    EXPECT_DOUBLE_EQ (melody[0].time, 3.9999995) << "melody starts are not moved";
}

TEST (GridRules, ClearRemovesTheRangeAndKeepsTheOthersInOrder)
{
    // The list is deliberately unsorted: the rule must neither rely on sorted starts nor sort them
    // itself.
    grid::Notes notes{ hit (9), hit (1), hit (4), hit (7.9), hit (8), hit (0) };
    grid::clearRange (notes, { 4, 8 });
    EXPECT_EQ (notes, (grid::Notes{ hit (9), hit (1), hit (8), hit (0) }));
    grid::Notes none;
    grid::clearRange (none, { 0, 4 });
    EXPECT_TRUE (none.empty());
}

TEST (GridRules, SectionKindDropsTrailingDigitsAndSpacesOnly)
{
    // The number and the space before it go together, so "chorus 2" matches "chorus". In "drop 2
    // b" the digit is not at the end and stays, and a name of digits alone leaves an empty kind.
    const std::pair<const char*, const char*> cases[] = {
        { "chorus 2", "chorus" }, { "verse 10", "verse" },    { "verse", "verse" }, { "pre-verse", "pre-verse" },
        { "Verse", "Verse" },     { "drop 2 b", "drop 2 b" }, { "12", "" },         { "", "" },
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ (grid::sectionKind (name), juce::String (kind)) << name;
}

TEST (GridRules, CopyEveryKindFillsTheSameKindOnlyCaseSensitive)
{
    const grid::Sections sections{
        { "verse", 0, 2, 0.5f }, { "verse 2", 2, 2, 0.5f }, { "Verse", 4, 2, 0.5f }, { "pre-verse", 6, 2, 0.5f }, { "verse 10", 8, 2, 0.5f }
    };
    // The block of beats 0-4 repeats at 4 in its own section, at 8 and 12 in "verse 2" and at 32
    // and 36 in "verse 10". Beats 16-32 stay empty, as "Verse" and "pre-verse" are other kinds.
    grid::Notes notes{ hit (0), hit (2.5, 38), hit (9, 42) }; // 9: an old hit in verse 2, replaced
    ASSERT_TRUE (grid::copyAcross (notes, sections, { 0, 4 }, true, false));
    EXPECT_EQ (startsOf (notes), (std::vector<double>{ 0, 2.5, 4, 6.5, 8, 10.5, 12, 14.5, 32, 34.5, 36, 38.5 }));

    grid::Notes sectionOnly{ hit (0) };
    ASSERT_TRUE (grid::copyAcross (sectionOnly, sections, { 0, 4 }, false, false));
    EXPECT_EQ (startsOf (sectionOnly), (std::vector<double>{ 0, 4 })) << "without every kind: the rest of its own section";
}

TEST (GridRules, CopyKeepsThePhaseAndFillsOnlyWhatFits)
{
    // a two-bar block at bars 3-4 of an eight-bar chorus: bars 1-2, 5-6 and 7-8 there, all four pairs
    // of the other chorus
    const grid::Sections choruses{ { "intro", 0, 8, 0.2f }, { "chorus", 8, 8, 0.9f }, { "chorus 2", 24, 8, 0.9f } };
    // The chorus covers beats 32-64 and the other 96-128. Blocks are laid out backwards from the
    // picked one as well as forwards, hence the copy at 32.
    grid::Notes notes{ hit (40), hit (44.5) };
    ASSERT_TRUE (grid::copyAcross (notes, choruses, { 40, 48 }, true, false));
    EXPECT_EQ (startsOf (notes),
               (std::vector<double>{ 32, 36.5, 40, 44.5, 48, 52.5, 56, 60.5, 96, 100.5, 104, 108.5, 112, 116.5, 120, 124.5 }));

    // a three-bar block in a four-bar section: the second block has one bar, so only what starts there
    const grid::Sections four{ { "verse", 0, 4, 0.5f } };
    grid::Notes block{ hit (0, 36, 8), hit (8.5, 38), hit (11.9, 42) };
    // Taken before the first call, since copying changes the list it is given.
    grid::Notes melody = block;
    ASSERT_TRUE (grid::copyAcross (block, four, { 0, 12 }, false, false));
    // The second block would run from 12 to 24, but the section ends at 16. Only the hit at 0
    // lands inside, at 12; the others would fall at 20.5 and 23.9.
    ASSERT_EQ (block.size(), 4u);
    EXPECT_EQ (block[3].start, 12);
    EXPECT_EQ (block[3].length, 8) << "the drum grid keeps a copy's length";
    ASSERT_TRUE (grid::copyAcross (melody, four, { 0, 12 }, false, true));
    ASSERT_EQ (melody.size(), 4u);
    EXPECT_EQ (melody[3].length, 4) << "the piano roll cuts a copy at its block's end";
}

TEST (GridRules, CopyWithoutASectionUnderTheFirstBarChangesNothing)
{
    const grid::Sections sections{ { "verse", 4, 4, 0.5f } };
    grid::Notes notes{ hit (0), hit (1) };
    EXPECT_FALSE (grid::copyAcross (notes, sections, { 0, 8 }, true, false));
    EXPECT_EQ (notes, (grid::Notes{ hit (0), hit (1) }));
    // Success means a section was found under the first bar, not that notes were copied, so an
    // empty list still returns true.
    grid::Notes empty;
    EXPECT_TRUE (grid::copyAcross (empty, sections, { 16, 20 }, true, false));
    EXPECT_TRUE (empty.empty());
}

TEST (GridRules, UndoKeepsTheNewestSixtyCopies)
{
    std::vector<grid::Notes> undo;
    for (int i = 0; i < 61; ++i)
        grid::pushUndo (undo, { hit (i) });
    ASSERT_EQ (undo.size(), 60u);
    EXPECT_EQ (undo.front().front().start, 1) << "the 61st copy drops the oldest";
    grid::Notes notes;
    // Copies come back newest first. Hit 0 was dropped, so the sixty left are 60 down to 1.
    for (int i = 60; i >= 1; --i)
    {
        ASSERT_TRUE (grid::popUndo (undo, notes));
        EXPECT_EQ (notes.front().start, i);
    }
    EXPECT_FALSE (grid::popUndo (undo, notes));
    EXPECT_EQ (notes.front().start, 1) << "an empty stack leaves the notes";
}

TEST (GridRules, PicksLabelsAndTheToolbarsTexts)
{
    const Section chorus{ "chorus", 4, 4, 0.9f };
    EXPECT_EQ (grid::pickSection ({ -1, -1 }, chorus), (grid::Range{ 16, 32 }));
    EXPECT_EQ (grid::pickSection ({ 16, 32 }, chorus), (grid::Range{ -1, -1 })) << "the picked section again clears";
    // A pick of only part of the section is widened to all of it; just an exact match clears.
    EXPECT_EQ (grid::pickSection ({ 16, 20 }, chorus), (grid::Range{ 16, 32 }));

    EXPECT_EQ (grid::barStartAt (-3, 32), 0);
    EXPECT_EQ (grid::barStartAt (13.9, 32), 12);
    // A beat past the end gives the start of the last bar, 32 - 4 = 28, so the result is still a
    // bar of the song.
    EXPECT_EQ (grid::barStartAt (400, 32), 28);

    EXPECT_EQ (grid::pickLabel (-1, -1), "SONG");
    EXPECT_EQ (grid::pickLabel (8, 12), "BARS 3");
    // Bars are counted from 1 and the end is exclusive: 8 / 4 + 1 = 3 is the first, 20 / 4 = 5 the
    // last.
    EXPECT_EQ (grid::pickLabel (8, 20), "BARS 3-5");

    // The step doubles until the numbers stand at least 28 apart: 14 x 2 = 28 is enough, 13 x 2 =
    // 26 is not and takes 4. It stops at 8, which also covers a width of 0.
    const std::pair<double, int> every[] = { { 28, 1 }, { 27.9, 2 }, { 14, 2 }, { 13, 4 }, { 7, 4 }, { 6.9, 8 }, { 0, 8 } };
    for (const auto& [width, n] : every)
        EXPECT_EQ (grid::barNumberEvery (width), n) << width;

    // Each list starts at 4 and feeds its last value back in, so ending on 4 shows that the cycle
    // closes. Only the roll's cycle has 1 step a beat.
    std::vector<int> drumCycle{ 4 }, rollCycle{ 4 };
    for (int i = 0; i < 3; ++i)
        drumCycle.push_back (grid::nextStepsPerBeat (drumCycle.back(), true));
    for (int i = 0; i < 4; ++i)
        rollCycle.push_back (grid::nextStepsPerBeat (rollCycle.back(), false));
    EXPECT_EQ (drumCycle, (std::vector<int>{ 4, 8, 2, 4 }));
    EXPECT_EQ (rollCycle, (std::vector<int>{ 4, 8, 1, 2, 4 }));
    // A beat is a quarter note, so 8 steps a beat are 1 / (4 x 8).
    EXPECT_EQ (grid::gridText (8), "1/32");
    EXPECT_EQ (grid::gridText (1), "1/4");

    EXPECT_FLOAT_EQ (grid::stepVelocity (0.98f, 0.05f), 1.0f);
    // 0.12 - 0.05 would be 0.07; the floor is 0.1, so stepping down never silences a note.
    EXPECT_FLOAT_EQ (grid::stepVelocity (0.12f, -0.05f), 0.1f);
    EXPECT_EQ (grid::elapsedMs (1000, 900), -100) << "a stamp after the tick is no time passed";
    // The unsigned 32-bit difference 0x10 - 0xfffffff0 wraps to 0x20, which is 32. Read as signed,
    // the same subtraction gives the -100 above instead of a huge positive time.
    EXPECT_EQ (grid::elapsedMs (0xfffffff0u, 0x10u), 32) << "across the counter's wrap";
}
} // namespace
