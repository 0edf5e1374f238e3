// The auto-tune panel's pure rules: the dials' texts at their edges, the graph's note window, the
// notes that may be taken out, the quiet spell before a change is sent, the meter and the graph at
// the playhead.

#include "ui/pages/vocals/TunePanelRules.h"

#include <gtest/gtest.h>

namespace
{
namespace autotune = sv::ui::autotune;

// The word is picked from the unrounded value and the number is rounded, so 0.701 and 0.7 both
// print 70 yet read fast and medium. Likewise a humanize of 0.019 is off although it would round
// to 2 %, and an amount of 0.996 shows as 100 %.
TEST (TunePanelRules, DialTextsChangeWordsAtTheirEdges)
{
    const struct
    {
        juce::String (*text) (double);
        double value;
        const char* expected;
    } cases[] = {
        { autotune::speedText, 1.0, "instant" },   { autotune::speedText, 0.971, "instant" }, { autotune::speedText, 0.97, "fast 97" },
        { autotune::speedText, 0.701, "fast 70" }, { autotune::speedText, 0.7, "medium 70" }, { autotune::speedText, 0.65, "medium 65" },
        { autotune::speedText, 0.35, "slow 35" },  { autotune::speedText, 0.0, "slow 0" },    { autotune::humanizeText, 0.019, "off" },
        { autotune::humanizeText, 0.02, "2 %" },   { autotune::humanizeText, 0.45, "45 %" },  { autotune::amountText, 0.0, "0 %" },
        { autotune::amountText, 0.996, "100 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << c.value;
}

/** A take with its 5 % and 95 % points at lo and hi: 90 voiced frames between them, 5 outliers on
    each side and unvoiced frames around that count for nothing. */
std::vector<double> takeBetween (double lo, double hi)
{
    // Zero and negative values both stand for unvoiced frames. With 5 + 90 + 5 voiced values each
    // outlier group is 5 % of the voiced ones, so a window that counted the 80 unvoiced frames, or
    // took the plain minimum and maximum, would miss lo and hi.
    std::vector<double> sung (40, 0.0);
    for (int i = 0; i < 5; ++i)
    {
        sung.push_back (30.0);
        sung.push_back (95.0);
    }
    // Dividing by 89 makes the first of the 90 values lo and the last one hi.
    for (int i = 0; i < 90; ++i)
        sung.push_back (lo + (hi - lo) * i / 89.0);
    sung.insert (sung.end(), 40, -1.0);
    return sung;
}

TEST (TunePanelRules, TheNoteWindowFollowsTheVoicedMiddleAndCentresANarrowOne)
{
    // The middle of 60.2 and 62.7 is 61.45, which rounds to 61, and the window reaches 6 semitones
    // to either side.
    EXPECT_EQ (autotune::noteWindow (takeBetween (60.2, 62.7), {}), (autotune::NoteWindow{ 55, 67 })) << "narrow: centred on 61";
    // Rounded outwards the ends are 50 and 71, and each gains 2 semitones.
    EXPECT_EQ (autotune::noteWindow (takeBetween (50.5, 70.5), {}), (autotune::NoteWindow{ 48, 73 }));
    EXPECT_EQ (autotune::noteWindow (takeBetween (60.0, 68.0), {}), (autotune::NoteWindow{ 58, 70 })) << "8 semitones: padded";
    // With nothing voiced, the window passed in comes back unchanged; a default one is 52 to 72.
    EXPECT_EQ (autotune::noteWindow (std::vector<double> (300, 0.0), { 40, 50 }), (autotune::NoteWindow{ 40, 50 }));
    EXPECT_EQ (autotune::noteWindow ({}, {}), (autotune::NoteWindow{ 52, 72 }));
}

TEST (TunePanelRules, OnlyNotesOfTheKeyGoOutAndTwoAlwaysStay)
{
    // A mask holds one bit per pitch class, bit 0 for C, and a set bit means the note is taken
    // out.
    constexpr int major = 0, pentatonic = 4;
    EXPECT_EQ (autotune::clickedMask (1, 0, major, 0), 0) << "C# is not in C major";
    EXPECT_EQ (autotune::clickedMask (0, 0, major, 0), 1);
    EXPECT_EQ (autotune::clickedMask (0, 0, major, 1), 0) << "a second click puts it back";
    EXPECT_EQ (autotune::clickedMask (10, 0, major, 1 << 10), 1 << 10) << "a stray bit outside the key stays as it is";

    int mask = 0;
    // Bits 0, 2, 4, 5 and 7 make 1 + 4 + 16 + 32 + 128 = 181. Only A and B are left of the seven
    // notes, so a click on either must return the mask as it was.
    for (const int pc : { 0, 2, 4, 5, 7 })
        mask = autotune::clickedMask (pc, 0, major, mask);
    EXPECT_EQ (mask, 0b10110101);
    EXPECT_EQ (autotune::clickedMask (9, 0, major, mask), mask) << "the sixth of seven is refused";
    EXPECT_EQ (autotune::clickedMask (11, 0, major, mask), mask);

    // In A minor pentatonic (A C D E G) the key counts from A.
    EXPECT_TRUE (autotune::inKey (9, 9, 5));
    EXPECT_FALSE (autotune::inKey (11, 9, 5));
    // Counted from A, C is (0 - 9 + 12) % 12 = 3, which the major pentatonic lacks, and C# is 4,
    // which it has.
    EXPECT_EQ (autotune::clickedMask (0, 9, pentatonic, 0), 0) << "C is not in A major pentatonic";
    EXPECT_EQ (autotune::clickedMask (1, 9, pentatonic, 0), 2) << "C# is";
    // C# is in the key here, but its bit is set in the mask.
    EXPECT_FALSE (autotune::tunable (1, 9, pentatonic, 2));
}

TEST (TunePanelRules, TheStripsColumnsArePitchClassesFromC)
{
    // A margin of 20 pixels would give a width of 1080 here, but the card is 1040 wide and
    // centred. The 600 pixel case below does get the plain margin.
    const auto card = autotune::cardOf (1120, 760);
    EXPECT_EQ (card.left, 40);
    EXPECT_EQ (card.top, 20);
    EXPECT_EQ (card.width, 1040);
    EXPECT_EQ (card.height, 720);
    const auto s = card.strip(); // (68, 628, 984, 86), columns of 82
    EXPECT_EQ (autotune::stripKeyAt (card, s.getX(), s.getY()), 0);
    EXPECT_EQ (autotune::stripKeyAt (card, s.getX() + 82, s.getY() + 40), 1);
    // The right and bottom edges are exclusive: x = 1051 is the last pixel inside, and (1051 - 68)
    // / 82 still gives column 11.
    EXPECT_EQ (autotune::stripKeyAt (card, s.getRight() - 1, s.getBottom() - 1), 11);
    EXPECT_EQ (autotune::stripKeyAt (card, s.getX() - 1, s.getY()), -1);
    EXPECT_EQ (autotune::stripKeyAt (card, s.getX(), s.getBottom()), -1) << "the hint below is no key";

    const auto small = autotune::cardOf (600, 500);
    EXPECT_EQ (small.width, 560);
    EXPECT_EQ (small.height, 460);
    EXPECT_EQ (small.left, 20);
}

TEST (TunePanelRules, AChangeWaitsForAQuietSpellWithNoDialHeld)
{
    // The wait must exceed 600 ms: 600 is too early and 601 is due. The unsigned difference
    // survives the wrap, as 0x200 - 0xffffff00 is 0x300, or 768 ms, while 0x100 gives only 512 ms.
    const struct
    {
        bool dirty;
        juce::uint32 now, last;
        bool held, due;
    } cases[] = {
        { false, 5000, 1000, false, false },        { true, 1600, 1000, false, false },
        { true, 1601, 1000, false, true },          { true, 3000, 1000, true, false }, // a dial held for two seconds
        { true, 0x200, 0xffffff00u, false, true },                                     // across the counter's wrap
        { true, 0x100, 0xffffff00u, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (autotune::commitDue (c.dirty, c.now, c.last, c.held), c.due) << c.now << " " << c.last;
}

TEST (TunePanelRules, TheMeterReadsTheFrameAtThePlayhead)
{
    // 2 s of a note sung 30 cents flat of 60, tuned to 4 cents flat; an unvoiced frame at 1 s.
    std::vector<double> sung (400, 59.7), targets (400, 60.0);
    // A frame lasts 5 ms, so frame 200 is the one at 1 s. The correction is in semitones and is
    // added to the sung pitch: 59.7 + 0.26 = 59.96, 4 cents under 60.
    std::vector<float> correction (400, 0.26f);
    sung[200] = 0.0;
    targets[200] = 0.0;

    const auto live = autotune::readingAt (sung, targets, correction, 0.5, true);
    ASSERT_TRUE (live.live);
    EXPECT_NEAR (live.sungCents, -30.0, 1e-6);
    EXPECT_NEAR (live.tunedCents, -4.0, 1e-4);
    EXPECT_EQ (live.target, 60);
    std::vector<int> lit;
    // Ticks light from zero to the sung pitch, not to the tuned one, which would stop at 0 here.
    for (int v = -100; v <= 100; v += 5)
        if (autotune::tickLit (v, live))
            lit.push_back (v);
    EXPECT_EQ (lit, (std::vector<int>{ -30, -25, -20, -15, -10, -5, 0 }));

    EXPECT_FALSE (autotune::readingAt (sung, targets, correction, 0.5, false).live) << "stopped";
    EXPECT_FALSE (autotune::readingAt (sung, targets, correction, 1.0, true).live) << "an unvoiced frame";
    EXPECT_FALSE (autotune::readingAt (sung, targets, correction, 2.0, true).live) << "past the take";
    EXPECT_FALSE (autotune::tickLit (0, {}));

    const autotune::Reading sharp{ true, 12.0, 0.0, 60 };
    EXPECT_TRUE (autotune::tickLit (10, sharp));
    EXPECT_FALSE (autotune::tickLit (15, sharp));
    EXPECT_FALSE (autotune::tickLit (-5, sharp));

    const float pi = juce::MathConstants<float>::pi;
    EXPECT_FLOAT_EQ (autotune::meterAngle (100.0), 0.75f * pi);
    EXPECT_FLOAT_EQ (autotune::meterAngle (-250.0), -0.75f * pi) << "pinned at the end of the scale";
    // The scale is linear, 0.75 pi for 100 cents, so 4 cents turn it by 0.03 pi.
    EXPECT_FLOAT_EQ (autotune::meterAngle (-4.0), -0.03f * pi);
}

TEST (TunePanelRules, TheGraphShowsEightSecondsWithThePlayheadNearTheLeft)
{
    auto w = autotune::graphWindow (1.0, 100000);
    EXPECT_DOUBLE_EQ (w.start, 0.0);
    EXPECT_EQ (w.first, 0);
    EXPECT_EQ (w.end, 1600);

    // The playhead sits 2.8 s into the window, so it starts at 17.2 s, which is frame 3440, and 8
    // s add 1600 frames. At 1 s above, the start is held at 0.
    w = autotune::graphWindow (20.0, 100000);
    EXPECT_NEAR (w.start, 17.2, 1e-9);
    EXPECT_EQ (w.first, 3440);
    EXPECT_EQ (w.end, 5040);

    w = autotune::graphWindow (20.0, 4000);
    EXPECT_EQ (w.end, 4000) << "the take ends inside the window";
    w = autotune::graphWindow (60.0, 4000);
    EXPECT_EQ (w.end, w.first) << "past the take: nothing to draw";

    // Both end notes have a row, so 52 to 72 is 21 rows of 182 / 21 pixels. The 30 rows of 50 to
    // 79 are about 6 pixels high, too low for labels.
    const float rows = autotune::rowHeight (182, { 52, 72 });
    EXPECT_NEAR (rows, 8.67f, 0.01f);
    EXPECT_TRUE (autotune::rowsLabelled (rows));
    EXPECT_FALSE (autotune::rowsLabelled (autotune::rowHeight (182, { 50, 79 })));
    EXPECT_EQ (autotune::noteLabel (60), "C4");
    EXPECT_EQ (autotune::noteLabel (49), "C#3");
}
} // namespace
