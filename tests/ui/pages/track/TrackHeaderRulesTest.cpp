// The dock header's rules: the controls a track shows and their slots, the ruler's geometry and the bar
// under a point, how a drag snaps to a loop's bars, and the header's, status line's and pitch's texts.

#include "ui/pages/track/TrackHeaderRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace dock = sv::ui::trackdock;
using R = juce::Rectangle<int>;
using sv::song::TrackInfo;

// Fills a name and two flags and leaves the other fields at their defaults. The flags do not
// follow from the name, so a case can pair "Drums" with vocal and tuned.
TrackInfo named (const juce::String& name, bool vocal = false, bool tuned = false)
{
    TrackInfo info;
    info.name = name;
    info.vocal = vocal;
    info.tuned = tuned;
    return info;
}

TEST (TrackHeaderRules, EachTrackShowsItsControlsAndTheChainMovesAsideForChopsOrTune)
{
    struct Case
    {
        const char* what;
        TrackInfo info;
        bool drums, notes;
        dock::Controls want;
    };
    // drumGrid, noteGrid, slice, chain, chop, tune, pads, chainSlot
    const Case cases[] = {
        { "vocal chops", named ("vocal chops", true), false, false, { false, false, false, true, true, false, false, 1 } },
        { "a tuned vocal", named ("vocal (tuned)", true, true), false, false, { false, false, false, true, false, true, false, 1 } },
        { "a plain vocal", named ("vocal (lead)", true), false, false, { false, false, false, true, false, false, false, 0 } },
        { "chops by another case", named ("Vocal Chops", true), false, false, { false, false, false, true, false, false, false, 0 } },
        { "a drum loop", named ("Big DRUM loop"), false, false, { false, false, true, false, false, false, false, 0 } },
        { "a percussion loop", named ("shaker perc"), false, false, { false, false, true, false, false, false, false, 0 } },
        { "a drum track", named ("Drums", true, true), true, true, { true, false, false, false, false, false, true, 0 } },
        { "notes in the roll", named ("keys"), false, true, { false, true, false, false, false, false, false, 0 } },
    };
    // "vocal chops" is matched by case, as "Vocal Chops" gets no chop button, while "Big DRUM
    // loop" still gets slice. A drum track drops what its vocal and tuned flags and its notes
    // would bring. The chain moves to slot 1 where chop or tune holds slot 0.
    for (const auto& c : cases)
        EXPECT_EQ (dock::controlsFor (&c.info, c.drums, c.notes), c.want) << c.what;

    const dock::Controls none;
    EXPECT_EQ (dock::controlsFor (nullptr, false, false), none) << "no such track: nothing but the header";
    // There is no track to read here, so pads must be settled without touching the track's fields.
    EXPECT_TRUE (dock::controlsFor (nullptr, true, false).pads) << "the drum test alone decides the drum controls";
}

TEST (TrackHeaderRules, TheToolSlotsSitUnderTheRulerBoxWhichKeepsItsHeightInALowDock)
{
    // The box starts at y 62 and leaves 32 px below it: 320 - 62 - 32 = 226. A slot starts 1 px
    // under the box, and slot 1 lies one button and an 8 px gap further left: 1088 - 112 - 8 =
    // 968.
    EXPECT_EQ (dock::rulerBox (1200, 320), R (0, 62, 1200, 226));
    EXPECT_EQ (dock::toolSlot (1200, 320, 0), R (1088, 289, 112, 26));
    EXPECT_EQ (dock::toolSlot (1200, 320, 1), R (968, 289, 112, 26));
    EXPECT_EQ (dock::rulerBox (800, 153), R (0, 62, 800, 60)) << "a dock under 154 px keeps a 60 px box";
    EXPECT_EQ (dock::toolSlot (800, 100, 0), R (688, 123, 112, 26));

    // The inner area gives up 24 px at each side and 40 px above and below: 1200 - 48 = 1152, 62 +
    // 40 = 102 and 226 - 80 = 146.
    const auto in = dock::rulerInner (dock::rulerBox (1200, 320));
    EXPECT_FLOAT_EQ (in.x0, 24.0f);
    EXPECT_FLOAT_EQ (in.width, 1152.0f);
    EXPECT_FLOAT_EQ (in.y0, 102.0f);
    EXPECT_FLOAT_EQ (in.height, 146.0f);
    const auto small = dock::rulerInner (dock::rulerBox (40, 100));
    EXPECT_FLOAT_EQ (small.width, 0.0f) << "no room between the margins";
    EXPECT_FLOAT_EQ (small.height, 0.0f);
}

TEST (TrackHeaderRules, ThePointerMapsToABarOfTheLoopAndNeverLeavesIt)
{
    struct Case
    {
        float x;
        int width, bars, want;
    };
    // Eight bars share 1152 px, 144 each, so bar 3 starts at 24 + 432 = 456: x 457 gives 3 and x
    // 455 gives 2. A width of 48 or less leaves no room to divide and gives bar 0, as do NaN and
    // infinity. 1e30 is finite but too large for an int, so it must be held to the last bar before
    // the conversion.
    const Case cases[] = {
        { 24.0f, 1200, 8, 0 },
        { 24.0f + 144.0f * 3 + 1, 1200, 8, 3 },
        { 24.0f + 144.0f * 3 - 1, 1200, 8, 2 },
        { 10.0f, 1200, 8, 0 },
        { -5000.0f, 1200, 8, 0 },
        { 5000.0f, 1200, 8, 7 },
        { 1175.9f, 1200, 8, 7 },
        { 600.0f, 1200, 0, 0 },
        { 600.0f, 1200, 1, 0 },
        { 30.0f, 48, 8, 0 },
        { 30.0f, 10, 8, 0 },
        { 1e30f, 1200, 8, 7 },
        { std::numeric_limits<float>::quiet_NaN(), 1200, 8, 0 },
        { std::numeric_limits<float>::infinity(), 1200, 8, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dock::barAt (c.x, c.width, c.bars), c.want) << "x " << c.x << ", width " << c.width << ", bars " << c.bars;
}

TEST (TrackHeaderRules, ADragSnapsToEightFourTwoOrOneBarsInsideTheLoop)
{
    struct Case
    {
        int from, to, loopBars;
        dock::Region want;
        const char* what;
    };
    // Both ends of a drag count, in either direction: from 5 to 1 is five bars starting at 1. The
    // count drops to the largest of 8, 4, 2 and 1 that fits, and the start moves left if the
    // region would pass the loop's end: 5 to 7 in six bars gives two bars, and 5 + 2 is over 6, so
    // the start is 4. A pick as long as the loop is stored as start 0, count 0.
    const Case cases[] = {
        { 0, 0, 8, { 0, 1 }, "one bar" },
        { 3, 4, 8, { 3, 2 }, "two bars" },
        { 2, 4, 8, { 2, 2 }, "three pick two" },
        { 5, 1, 8, { 1, 4 }, "five, dragged leftward, pick four" },
        { 0, 6, 16, { 0, 4 }, "seven pick four" },
        { 2, 10, 16, { 2, 8 }, "nine pick eight" },
        { 0, 15, 16, { 0, 8 }, "sixteen pick eight" },
        { 5, 7, 6, { 4, 2 }, "past the end moves left to end at the last bar" },
        { 0, 7, 8, { 0, 0 }, "the whole loop stores 0" },
        { 0, 3, 4, { 0, 0 }, "a four-bar loop picked whole" },
        { 0, 0, 1, { 0, 0 }, "a one-bar loop" },
        { 0, 0, 0, { 0, 0 }, "a loop of no bars never starts before bar 0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dock::snapPick (c.from, c.to, c.loopBars), c.want) << c.what;
}

TEST (TrackHeaderRules, TheRulerShowsTheDragWhileItRunsElseTheStoredRegion)
{
    auto info = named ("loop");
    info.loopBars = 8;
    info.regionStart = 2;
    info.regionBars = 2;
    EXPECT_EQ (dock::shownRegion (info, -1, -1), (dock::ShownRegion{ 2, 2, 8 }));
    EXPECT_EQ (dock::shownRegion (info, 6, 3), (dock::ShownRegion{ 3, 4, 8 })) << "the drag, unsnapped";
    info.regionBars = 0;
    EXPECT_EQ (dock::shownRegion (info, -1, -1), (dock::ShownRegion{ 2, 8, 8 })) << "0: all of the loop";
    // A loop of 0 bars is shown as one bar, so the bar count handed on is not 0.
    info.loopBars = 0;
    info.regionStart = 0;
    EXPECT_EQ (dock::shownRegion (info, -1, -1), (dock::ShownRegion{ 0, 1, 1 }));
}

TEST (TrackHeaderRules, TheHeaderAndStatusTextsReadAsTheUserSeesThem)
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // Regions count bars from 0 and the text from 1, so start 2 with 3 bars reads as 2 + 1 to 2 +
    // 3.
    EXPECT_EQ (dock::rulerStatus (true, { 2, 3, 8 }), "PLAYING BARS 3-5 OF 8" + dot + "DOUBLE-CLICK FOR ALL OF IT");
    EXPECT_EQ (dock::rulerStatus (true, { 0, 8, 8 }), "PLAYING ALL 8 BARS" + dot + "DRAG ACROSS THE BARS TO PLAY JUST A PART");
    EXPECT_EQ (dock::rulerStatus (true, { 0, 1, 1 }), "PLAYING ALL 1 BARS" + dot + "DRAG ACROSS THE BARS TO PLAY JUST A PART");
    EXPECT_EQ (dock::rulerStatus (false, { 0, 1, 1 }), "THE WHOLE TRACK" + dot + "PICKING A PART WORKS ON SAMPLE LOOPS");

    EXPECT_EQ (dock::pitchText (3), "+3 st");
    EXPECT_EQ (dock::pitchText (0), "0 st");
    EXPECT_EQ (dock::pitchText (-2), "-2 st");

    EXPECT_EQ (dock::titleText ("vocal (lead)"), "Vocal (lead)");
    EXPECT_EQ (dock::titleText ("808 bass"), "808 bass");
    EXPECT_EQ (dock::titleText (""), "");
    // The position counts from 1 in the text, so index 1 reads as 2. Underscores become spaces,
    // "Cmin" is spelt out as a key with a dot before it, and the letters are put in capitals.
    EXPECT_EQ (dock::placeText (1, 6, "splice: Guitar_Loop_Cmin_120"),
               "2 / 6   SPLICE: GUITAR LOOP " + juce::String::fromUTF8 ("\xc2\xb7") + " C MINOR 120");
}

TEST (TrackHeaderRules, TheTitleEndsBeforeTheHeaderButtonsAndTheRemixLineBeforeThePanelButtons)
{
    // The title runs from x 54 to 14 px before the button: 664 - 14 - 54 = 596. Its height is 30
    // or the dock's, whichever is less.
    EXPECT_EQ (dock::titleBounds (1200, 320, 664), R (54, 0, 596, 30)) << "before the \"-\" button";
    EXPECT_EQ (dock::titleBounds (1200, 20, 664), R (54, 0, 596, 20));
    EXPECT_EQ (dock::titleBounds (1200, 320, 0).getWidth(), 0) << "a button at x 0 leaves the title no room";
    EXPECT_EQ (dock::titleBounds (30, 320, 2000), R (54, 0, 0, 30)) << "never wider than the dock";

    EXPECT_EQ (dock::remixWidth (1200, {}), 1200);
    EXPECT_EQ (dock::remixWidth (1200, { 1088, 968 }), 956) << "12 px before the leftmost";
    EXPECT_EQ (dock::remixWidth (1200, { 1088 }), 1076);
    EXPECT_EQ (dock::remixWidth (10, { 4 }), 0);
}
} // namespace
