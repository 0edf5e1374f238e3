// The studio's rows, row window, bar and tick maps, mixer columns, mixer and feel values, and the
// places of its fixed controls, as pure functions over small fixtures.

#include "ui/pages/studio/StudioViewRules.h"

#include <gtest/gtest.h>

namespace
{
namespace studio = sv::ui::studio;
using studio::Col;
using studio::Row;

// Builds sections from pairs of first bar and length. Name and energy are the same throughout, as
// the rules tried here depend on the spans alone.
std::vector<sv::song::Section> sections (std::initializer_list<std::pair<int, int>> spans)
{
    std::vector<sv::song::Section> out;
    for (const auto& [start, bars] : spans)
        out.push_back ({ "part", start, bars, 0.5f });
    return out;
}

TEST (StudioRows, GroupsGatherUnderAHeaderWhereTheirFirstMemberStands)
{
    // Tracks: 0 drums, 1 keys (Pads), 2 bass, 3 strings (Pads), 4 vox (Voice), 5 lead.
    const std::vector<juce::String> groups = { "", "Pads", "", "Pads", "Voice", "" };
    // A row is a track and its group, with -1 as the track of a header; in rowOfTrack, -1 marks a
    // track hidden by folding. Unfolded, strings (3) moves up beside keys (1) under the Pads
    // header, which pushes bass (2) down to row 4. A folded name that no track has, such as
    // Nobody, changes nothing.
    const struct
    {
        std::set<juce::String> folded;
        std::vector<Row> rows;
        std::vector<int> rowOfTrack;
    } cases[] = {
        { {},
          { { 0, "" }, { -1, "Pads" }, { 1, "Pads" }, { 3, "Pads" }, { 2, "" }, { -1, "Voice" }, { 4, "Voice" }, { 5, "" } },
          { 0, 2, 4, 3, 6, 7 } },
        { { "Pads" }, { { 0, "" }, { -1, "Pads" }, { 2, "" }, { -1, "Voice" }, { 4, "Voice" }, { 5, "" } }, { 0, -1, 2, -1, 4, 5 } },
        { { "Pads", "Voice", "Nobody" }, { { 0, "" }, { -1, "Pads" }, { 2, "" }, { -1, "Voice" }, { 5, "" } }, { 0, -1, 2, -1, -1, 4 } },
    };
    for (const auto& c : cases)
    {
        const auto built = studio::buildRows (groups, c.folded);
        EXPECT_EQ (built.rows, c.rows) << c.folded.size();
        EXPECT_EQ (built.rowOfTrack, c.rowOfTrack) << c.folded.size();
        // Membership does not depend on folding, so the same flags are expected in each case.
        EXPECT_EQ (built.grouped, (std::vector<bool>{ false, true, false, true, true, false })) << c.folded.size();
    }

    // Group names compare exactly: "pads" is a group of its own.
    const auto exact = studio::buildRows ({ "Pads", "pads" }, {});
    EXPECT_EQ (exact.rows, (std::vector<Row>{ { -1, "Pads" }, { 0, "Pads" }, { -1, "pads" }, { 1, "pads" } }));
    EXPECT_TRUE (studio::buildRows ({}, {}).rows.empty());
}

TEST (StudioRows, TheWindowShowsAtLeastOneRowAndScrollsToTheAddRow)
{
    // The count is (height - 90) / laneHeight rounded down and at least 1: (500 - 90) / 22 = 18.6
    // gives 18, and one pixel short of five lanes gives 4.
    const struct
    {
        int height, laneHeight, shown;
    } windows[] = { { 90 + 42 * 5, 42, 5 }, { 90 + 42 * 5 - 1, 42, 4 }, { 100, 42, 1 }, { 0, 42, 1 }, { 500, 22, 18 } };
    for (const auto& w : windows)
        EXPECT_EQ (studio::shownRows (w.height, w.laneHeight), w.shown) << w.height << " " << w.laneHeight;

    // Eight rows and the add row are nine, less the five shown. With three rows the difference
    // would be -1 and is held at 0.
    EXPECT_EQ (studio::lastFirstRow (8, 5), 4) << "rows 4-7 and the add row";
    EXPECT_EQ (studio::lastFirstRow (3, 5), 0);

    // Track 1 is hidden in a folded group; the last argument of rowOf is the number of rows, which
    // is also the add row's index.
    const std::vector<int> rowOfTrack = { 0, -1, 3 };
    EXPECT_EQ (studio::rowOf (-1, rowOfTrack, 5), -1);
    EXPECT_EQ (studio::rowOf (1, rowOfTrack, 5), -1);
    EXPECT_EQ (studio::rowOf (2, rowOfTrack, 5), 3);
    EXPECT_EQ (studio::rowOf (3, rowOfTrack, 5), 5) << "past the tracks: the add row";

    // With first row 2 and five shown, rows 2 to 6 are in view: the first is included, 2 + 5 = 7
    // is not.
    EXPECT_FALSE (studio::rowShown (-1, 0, 5));
    EXPECT_FALSE (studio::rowShown (1, 2, 5));
    EXPECT_TRUE (studio::rowShown (2, 2, 5));
    EXPECT_TRUE (studio::rowShown (6, 2, 5));
    EXPECT_FALSE (studio::rowShown (7, 2, 5));

    // Row 3 is two lanes below first row 1. The box is inset 10 px on both sides and is 2 px less
    // than the lane in height, which leaves a gap between rows.
    EXPECT_EQ (studio::rowBox (3, 1, 42, 800), juce::Rectangle<float> (10, 30 + 2 * 42, 780, 40));
    // A track without a row gets a box far above the view, so a caller need not treat it apart:
    // nothing visible can touch it.
    EXPECT_EQ (studio::rowBox (-1, 1, 42, 800).getY(), -10000.0f);
}

TEST (StudioLanes, BarsUnderXWithAndWithoutAWindow)
{
    // 324 is the 310 px left of the lanes and the 14 px right of them.
    const int width = 1024 + 324; // lanes 1024 px from x 310
    // whole keeps the defaults and shows the full song. tooWide asks for 40 bars of a song of 12
    // and gets 12; past starts at bar 30 and is held at 12 - 4 = 8.
    ArrView whole, zoomed, tooWide, past;
    zoomed.firstBar = 4;
    zoomed.visibleBars = 4;
    tooWide.visibleBars = 40;
    past.firstBar = 30;
    past.visibleBars = 4;
    const struct
    {
        const ArrView* window;
        int songBars;
        float x;
        double bar;
    } cases[] = {
        { nullptr, 12, 310, 0 },        { nullptr, 12, 310 + 512, 6 }, { nullptr, 12, 310 + 1024, 12 },
        { nullptr, 0, 310, 0 },         { nullptr, 0, width - 14, 1 }, // no sections: one bar
        { &whole, 12, 310 + 256, 3 },   { &zoomed, 12, 310, 4 },       { &zoomed, 12, 310 + 512, 6 },
        { &tooWide, 12, 310 + 512, 6 }, { &past, 12, 310, 8 }, // first bar held inside the song
        { nullptr, 12, 310 - 256, -3 },
    };
    // The bar is not clamped: 256 px left of the lanes is -3, so a caller that needs a bar inside
    // the song has to limit it itself.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (studio::barAtX (c.x, width, c.songBars, c.window), c.bar) << c.x << " " << c.songBars;

    // 100 - 324 is negative, so the lanes count as 1 px wide and 90 px past their start are 90
    // times the 8 bars.
    EXPECT_DOUBLE_EQ (studio::barAtX (400, 100, 8, nullptr), 8.0 * 90.0) << "a narrow view divides by at least 1 px";
    EXPECT_EQ (studio::songLength ({}), 1);
    EXPECT_EQ (studio::songLength (sections ({ { 0, 4 }, { 4, 8 } })), 12);
}

TEST (StudioLanes, TicksSnapToAGridAtLeastNinePixelsWide)
{
    // The step doubles until it is wide enough on screen: at 256 px a bar, 32 ticks are 8 px and
    // 64 are 16 px, so 64 is taken. With no lanes to measure, the grid is a whole bar.
    const struct
    {
        int width, songBars;
        int grid;
    } grids[] = {
        { 1024 + 324, 1, 16 },    // a pixel a tick: 8 ticks are 8 px, 16 are 16 px
        { 1024 + 324, 4, 64 },    // 256 px a bar: 32 ticks are 8 px
        { 1024 + 324, 32, 512 },  // 32 px a bar: half a bar is 16 px
        { 1024 + 324, 64, 1024 }, // 16 px a bar: half a bar is 8 px, too narrow
        { 324, 12, 1024 },        // no lanes
    };
    for (const auto& g : grids)
        EXPECT_EQ (studio::gridTicks (g.width, g.songBars, nullptr), g.grid) << g.width << " " << g.songBars;

    ArrView zoomed;
    zoomed.visibleBars = 2;
    // Two bars over 1024 px are half a pixel a tick: 16 ticks are 8 px, too narrow, and 32 are 16
    // px. The song's 128 bars play no part.
    EXPECT_EQ (studio::gridTicks (1024 + 324, 128, &zoomed), 32) << "the window's bars set the grid";

    const int width = 1024 + 324;
    // With one bar over 1024 px a tick is a pixel, so the offset from 310 is the tick before
    // snapping. Snapping goes to the nearest grid line: 10.4 / 16 = 0.65 gives 16, and 7.9 / 16 =
    // 0.49 gives 0. At 128 bars a bar is only 8 px, yet the grid stays at a whole bar.
    const struct
    {
        float x;
        bool snap;
        int songBars;
        int tick;
    } ticks[] = {
        { 310 + 0.5f, false, 1, 1 }, // half a tick rounds away from zero
        { 310 + 10.4f, false, 1, 10 },
        { 310 + 10.4f, true, 1, 16 }, // 16-tick grid: 10.4 -> 16
        { 310 + 7.9f, true, 1, 0 },
        { 310 + 8.0f, true, 1, 16 },         // the half rounds up
        { 310 + 700, true, 128, 88 * 1024 }, // coarse zoom: whole bars (700 / 8 = 87.5 -> 88)
        { 100, false, 12, 0 },
        { 100, true, 12, 0 }, // left of the lanes: never negative
    };
    for (const auto& t : ticks)
        EXPECT_EQ (studio::tickAtX (t.x, t.snap, width, t.songBars, nullptr), t.tick) << t.x << " " << t.snap;
}

TEST (StudioLanes, SectionsUnderX)
{
    const auto song = sections ({ { 0, 4 }, { 4, 4 }, { 10, 2 } }); // a gap at bars 8-9
    const int width = 1200 + 324;                                   // 100 px a bar
    // A section includes its first bar and not its end: 399 px is still section 0, 400 px is
    // section 1. Bar 8.5 falls in the gap, and bar 12 is past the song; both give -1, as does a
    // point left of the lanes.
    const struct
    {
        float x;
        int section;
    } cases[] = { { 310, 0 }, { 310 + 399, 0 }, { 310 + 400, 1 }, { 310 + 850, -1 }, { 310 + 1000, 2 }, { 310 + 1200, -1 }, { 300, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (studio::sectionAt (c.x, width, song, nullptr), c.section) << c.x;
    ArrView zoomed;
    zoomed.firstBar = 8;
    zoomed.visibleBars = 4;
    // Four bars over 1200 px are 300 px each, so 700 px is bar 8 + 2.33 = 10.33, inside the
    // section at bars 10 and 11.
    EXPECT_EQ (studio::sectionAt (310 + 700, width, song, &zoomed), 2) << "bar 10 of the window";
    EXPECT_EQ (studio::sectionAt (400, width, {}, nullptr), -1);
}

TEST (StudioMixer, ColumnsOverAGridOfPointsInTableOrder)
{
    // A row box at y 72, 42 high: centre 72 + 20 = 92.
    const struct
    {
        float x, y;
        bool grouped;
        Col col;
    } cases[] = {
        { 14, 92, false, Col::mute },         { 13.9f, 92, false, Col::none },       { 35, 92, false, Col::mute }, // overlap: mute first
        { 36, 92, false, Col::solo },         { 56, 92, false, Col::solo },          { 57, 92, false, Col::lockOrArm },
        { 77.9f, 92, false, Col::lockOrArm }, { 78, 92, false, Col::none },          { 14, 79, false, Col::mute },
        { 14, 78.9f, false, Col::none },      { 14, 105, false, Col::none }, // top in, bottom out
        { 14, 92, true, Col::none },          { 24, 92, true, Col::mute },           { 45, 92, true, Col::mute },
        { 46, 92, true, Col::solo },          { 87, 92, true, Col::lockOrArm },      { 88, 92, true, Col::none },
        { 238, 84, false, Col::volume },      { 295.9f, 99.9f, false, Col::volume }, { 238, 83.9f, false, Col::none },
        { 296, 92, false, Col::none },        { 238, 100, false, Col::none },        { 238, 100, true, Col::none },
        { 192, 77, false, Col::pan },         { 217.9f, 106.9f, false, Col::pan },   { 192, 76.9f, false, Col::none },
        { 218, 92, false, Col::none },        { 150, 92, false, Col::none },         { 400, 92, false, Col::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (studio::colAt ({ c.x, c.y }, 72.0f, 42, c.grouped), c.col) << c.x << ", " << c.y << (c.grouped ? " grouped" : "");
}

TEST (StudioMixer, VolumePanAndFeelFromX)
{
    // 54 px from x 240 to 294 span the 36 dB from -30 to 6: at 267, 27 / 54 * 36 - 30 = -12.
    // Points outside are held at the ends, so a drag may leave the slider.
    const struct
    {
        float x, dB;
    } volumes[] = { { 0, -30 }, { 239.9f, -30 }, { 240, -30 }, { 267, -12 }, { 294, 6 }, { 400, 6 } };
    for (const auto& v : volumes)
        EXPECT_FLOAT_EQ (studio::volumeAtX (v.x), v.dB) << v.x;

    // Pan runs from -1 at x 194 to 1 at x 216 with its middle at 205, and is held at the ends.
    const struct
    {
        float x, pan;
    } pans[] = { { 100, -1 }, { 194, -1 }, { 205, 0 }, { 216, 1 }, { 300, 1 } };
    for (const auto& p : pans)
        EXPECT_FLOAT_EQ (studio::panAtX (p.x), p.pan) << p.x;

    // 1070 px wide: slots of m = 200 px, sliders of m - 80 = 120 px from k * 200 + 182.
    const int width = 1070;
    // Slider 1 runs from -1 to 1, the others tried here from 0 to 1. Its pull to the middle is
    // measured on the fraction before doubling: x 446.7 is 64.7 / 120 = 0.539, within 0.04 of 0.5,
    // so 0; x 447 is 0.5417, which gives 2 * 0.5417 - 1 = 0.0833. An index outside 0 to 3 has no
    // value.
    const struct
    {
        int feel;
        float x;
        std::optional<float> value;
    } feels[] = {
        { 0, 182, 0.0f },          { 0, 242, 0.5f },    { 0, 302, 1.0f },    { 0, 100, 0.0f },         { 0, 900, 1.0f },
        { 2, 582, 0.0f },          { 3, 872, 0.75f },   { 3, 782, 0.0f },    // other slots start further right
        { 1, 442, 0.0f },          { 1, 446.7f, 0.0f }, { 1, 437.3f, 0.0f }, // within 0.04 of the middle
        { 1, 447.0f, 0.0833333f }, { 1, 382, -1.0f },   { 1, 502, 1.0f },    { 4, 300, std::nullopt }, { -1, 300, std::nullopt },
    };
    for (const auto& f : feels)
    {
        const auto value = studio::feelAtX (f.feel, f.x, width);
        // Both optionals must agree before either is read; a mismatch stops the test here, so the
        // dereferences below have a value.
        ASSERT_EQ (value.has_value(), f.value.has_value()) << f.feel << " at " << f.x;
        if (value.has_value())
            EXPECT_NEAR (*value, *f.value, 1.0e-5f) << f.feel << " at " << f.x;
    }

    // 590 px or narrower leaves m <= 80: no division by zero, no negative width, nothing stored.
    for (const int narrow : { 590, 500, 270, 0 })
        for (int feel = 0; feel < 4; ++feel)
            EXPECT_FALSE (studio::feelAtX (feel, 300, narrow).has_value()) << narrow;
    // One pixel wider gives a slot of 80.25 px, so the slider has a width of 0.25 px to divide by.
    EXPECT_TRUE (studio::feelAtX (0, 300, 591).has_value());
}

TEST (StudioControls, FixedControlsAndTheMasterRowAtSeveralSizes)
{
    // The last argument tells whether there is a bar window to zoom. The buttons on the right keep
    // their distance from the right edge: snap starts at 1000 - 192 = 808.
    const auto c = studio::controlsFor (1000, 600, 42, true);
    EXPECT_EQ (c.snap, juce::Rectangle<float> (808, 3, 82, 22));
    EXPECT_EQ (c.zoomOut, juce::Rectangle<float> (894, 3, 24, 22));
    EXPECT_EQ (c.zoomIn, juce::Rectangle<float> (916, 3, 24, 22));
    EXPECT_EQ (c.fit, juce::Rectangle<float> (944, 3, 44, 22));
    EXPECT_EQ (c.laneHeights[0], juce::Rectangle<float> (227, 4, 22, 20));
    EXPECT_EQ (c.laneHeights[2], juce::Rectangle<float> (271, 4, 22, 20));
    EXPECT_TRUE (c.ruler.contains (310, 0) && c.ruler.contains (986, 27.9f));
    EXPECT_FALSE (c.ruler.contains (309.9f, 5) || c.ruler.contains (310, 28));
    // The loop strip is the top 9 px of the ruler, so both contain such a point and a caller has
    // to ask for the strip first.
    EXPECT_TRUE (c.loopStrip.contains (400, 8.9f) && !c.loopStrip.contains (400, 9));
    EXPECT_EQ (c.scrollBar, juce::Rectangle<float> (989, 30, 13, 12 * 42 - 2)) << "V = int(510 / 42) = 12";
    // The box is 4 px wider at each end than the span that sets the value: it starts at 178 where
    // the value starts at 182, and is m - 72 long instead of m - 80.
    EXPECT_EQ (c.feel[0], juce::Rectangle<float> (178, 573, 110.5f, 23)) << "m = 182.5";
    EXPECT_EQ (c.feel[3].getX(), 3 * 182.5f + 178);
    EXPECT_EQ (c.autoMix, juce::Rectangle<float> (860, 574, 126, 20));

    // Without a window there is nothing to zoom, so the three buttons are empty and cannot be hit.
    const auto noWindow = studio::controlsFor (1000, 600, 42, false);
    EXPECT_TRUE (noWindow.zoomOut.isEmpty() && noWindow.zoomIn.isEmpty() && noWindow.fit.isEmpty());
    // m is (500 - 270) / 4 = 57.5 here, so m - 72 would be negative; the width is held at 0.
    EXPECT_EQ (studio::controlsFor (500, 600, 42, true).feel[1].getWidth(), 0.0f) << "narrow: sliders of no width";

    // Rows end at yB = V * laneHeight + 30; the row is clamp(Ht - 32 - yB, 16, 26) high, at min(Ht - 32 - h, yB).
    const struct
    {
        int height, laneHeight;
        juce::Rectangle<float> master;
    } masters[] = {
        { 600, 42, { 10, 534, 980, 26 } }, // yB 534, room 34: 26 high under the rows
        { 600, 64, { 10, 478, 980, 26 } }, // V 7, yB 478: room to spare, the row stays under the rows
        { 100, 42, { 10, 52, 980, 16 } },  // one row, yB 72, room -4: 16 high, lifted to 52
        { 120, 42, { 10, 72, 980, 16 } },  // one row: yB 72, room 16
        { 60, 42, { 10, 12, 980, 16 } },   // shorter than one row: lifted over it
    };
    for (const auto& m : masters)
        EXPECT_EQ (studio::masterRow (1000, m.height, m.laneHeight), m.master) << m.height << " " << m.laneHeight;

    // Row 4 with first row 1 stands three lanes below y 30. Both buttons share the add row's lane,
    // 8 px apart.
    EXPECT_EQ (studio::addButton (4, 1, 42), juce::Rectangle<float> (12, 30 + 3 * 42 + 1, 118, 24));
    EXPECT_EQ (studio::rewriteButton (4, 1, 42), juce::Rectangle<float> (138, 30 + 3 * 42 + 1, 164, 24));
    // A 22 px lane is too low for the usual 24 px, so the button shrinks to 18 and stays inside
    // it.
    EXPECT_EQ (studio::addButton (0, 0, 22).getHeight(), 18.0f);
}

TEST (StudioRows, AudioNamesBeginWithVocalOrLayerInSmallLetters)
{
    // The match is at the start of the name and minds the case. The word alone is not enough, as
    // "vocal chops" shows: the accepted names go on with a space and an opening parenthesis.
    const struct
    {
        const char* name;
        bool audio;
    } cases[] = { { "vocal (lead)", true },
                  { "layer (strings)", true },
                  { "Vocal (lead)", false },
                  { "LAYER (x)", false },
                  { "vocal chops", false },
                  { "my vocal (lead)", false },
                  { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (studio::isAudioName (c.name), c.audio) << c.name;
}
} // namespace
