// Draw & sing's canvas as pure functions: its frame, the note rectangles, the handles and the hit
// tests, the zoom, the captions and labels, the rows in the key, the message line and the sung take
// drawn inside a note.

#include "ui/pages/drawsing/DrawSingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace ds = sv::ui::drawsing;

// 1060 by 638: a grid 640 wide (40 px a beat over 16 beats) and rows 16 high, the top one at 70.
ds::Canvas roomy (double start = 0.0, double beats = 16.0, int top = 79)
{
    // The 32 rows run down from top, so with the default 79 the lowest is 48. Grid width stays at
    // 640 whatever the span, so showing 8 beats instead of 16 doubles a beat to 80 px.
    return ds::canvasFor (1060, 638, top, start, beats);
}

// The id is what ties a note to its counterpart in a take and to the set of picked notes, so ids
// within one list have to differ. Fields not set here keep the defaults of ds::Note.
ds::Note note (double start, double length, int pitch, int id, const char* word = "la")
{
    ds::Note n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.id = id;
    n.word = word;
    return n;
}

TEST (DrawSingCanvas, TheFrameFollowsThePageSizeAndNeverGoesNegative)
{
    // The view starts at beat 2 here, so beat 6 lies 4 beats in, at 62 + 4 * 40 = 222, and beat 0
    // comes out at 62 - 80 = -18. beatX doesn't clip; whoever draws has to allow for positions
    // outside the grid.
    const auto c = roomy (2.0, 16.0, 79);
    EXPECT_EQ (c.areaWidth, 684.0f);
    EXPECT_EQ (c.areaHeight, 606.0f);
    EXPECT_EQ (c.areaRight, 702.0f);
    EXPECT_EQ (c.areaBottom, 622.0f);
    EXPECT_EQ (c.gridWidth, 640.0f);
    EXPECT_EQ (c.rollHeight, 512.0f);
    EXPECT_EQ (c.rowHeight, 16.0f);
    EXPECT_EQ (c.beatX (2.0), 62.0f) << "the view's first beat on the grid's left";
    EXPECT_EQ (c.beatX (6.0), 222.0f);
    EXPECT_EQ (c.beatX (0.0), -18.0f) << "beats before the view lie left of the grid";
    EXPECT_EQ (c.rowTop (79), 70.0f);
    EXPECT_EQ (c.rowTop (48), 70.0f + 31.0f * 16.0f);

    // A page too small for the grid gets zero sizes, not negative ones. The functions that divide
    // by the grid width or the row height rely on that zero to spot a missing roll.
    const auto tiny = ds::canvasFor (300, 100, 79, 0.0, 16.0);
    EXPECT_EQ (tiny.areaWidth, 0.0f);
    EXPECT_EQ (tiny.gridWidth, 0.0f);
    EXPECT_EQ (tiny.rollHeight, 0.0f);
    EXPECT_EQ (tiny.rowHeight, 0.0f);
}

TEST (DrawSingCanvas, ANoteSpansItsBeatsInsideItsRowAndIsNeverNarrowerThanFour)
{
    const auto c = roomy();
    // Row 77 is two rows below the top one, so it starts at 70 + 2 * 16 = 102. The note keeps 1 px
    // free above and below, which gives y 103 and a height of 14.
    EXPECT_EQ (ds::noteRect (c, note (1.0, 2.0, 77, 1)), juce::Rectangle<float> (102.0f, 103.0f, 80.0f, 14.0f));
    // At 40 px a beat this note would be 0.625 px wide; the minimum of 4 takes over.
    EXPECT_EQ (ds::noteRect (c, note (1.0, 1.0 / 64.0, 79, 2)).getWidth(), 4.0f) << "a 64th of a beat still shows";
    EXPECT_EQ (ds::noteRect (c, note (1.0, 0.0, 79, 3)).getWidth(), 4.0f);
}

TEST (DrawSingCanvas, HandlesShowOnlyAroundAWideCurrentNoteStillAsSung)
{
    const auto c = roomy();
    const std::vector<ds::Note> notes = { note (0.0, 1.0, 70, 1), note (2.0, 2.0, 72, 2), note (5.0, 0.5, 72, 3) };
    // The take's note 2 differs from the current one in start, length and pitch but has the same
    // id and word. It still counts as sung, so moving a note this much doesn't cost it its
    // handles.
    const std::vector<ds::Note> take = { note (0.0, 1.0, 70, 1), note (2.1, 1.9, 71, 2), note (5.0, 0.5, 72, 3) };

    // Note 2 spans x 142..222 and y 183..197 (row 72 is 7 rows down).
    const auto squares = ds::handleSquares (c, notes, 1, take);
    // The outer centres lie 4 px inside the note's ends, 142 + 4 and 222 - 4, with the third
    // halfway between. Handles 0 to 2 run along the top, 7 px above the note, and 3 to 5 along the
    // bottom, 7 px below it.
    const float centresX[] = { 146.0f, 182.0f, 218.0f };
    for (int k = 0; k < ds::handleCount; ++k)
    {
        const auto& s = squares[(size_t) k];
        EXPECT_EQ (s.getWidth(), 11.0f);
        EXPECT_EQ (s.getHeight(), 11.0f);
        EXPECT_EQ (s.getCentreX(), centresX[k % 3]) << k;
        EXPECT_EQ (s.getCentreY(), k < 3 ? 176.0f : 204.0f) << k;
    }

    auto changed = notes;
    changed[1].word = "lo";
    // The vectors are held by reference, so notes, changed and take must outlive the table. The {}
    // in the row without a take is fine too: a temporary bound to a reference member in braced
    // aggregate initialisation lives as long as the array.
    const struct
    {
        const char* why;
        const std::vector<ds::Note>& notes;
        int selected;
        const std::vector<ds::Note>& take;
    } none[] = {
        { "no current note", notes, -1, take },    { "an index past the notes", notes, 3, take },
        { "no sung take", notes, 1, {} },          { "a new word needs singing again", changed, 1, take },
        { "20 px is too narrow", notes, 2, take },
    };
    for (const auto& n : none)
        for (const auto& s : ds::handleSquares (c, n.notes, n.selected, n.take))
            EXPECT_TRUE (s.isEmpty()) << n.why;
}

TEST (DrawSingCanvas, AHandleIsHitInItsSquareGrownByThree)
{
    // The four squares not set below stay empty. Grown by 3, square 1 covers x 97..114 and y
    // 47..64, and square 4 y 77..94, so a point at y 70 falls between the two.
    ds::HandleSquares squares{};
    squares[1] = { 100.0f, 50.0f, 11.0f, 11.0f };
    squares[4] = { 100.0f, 80.0f, 11.0f, 11.0f };
    const struct
    {
        float x, y;
        int expected;
    } cases[] = {
        { 105.5f, 55.5f, 1 },  { 97.0f, 47.0f, 1 },   // the grown square's top left corner is in
        { 114.0f, 55.0f, -1 }, { 105.0f, 64.0f, -1 }, // its right and bottom edges are out
        { 113.9f, 63.9f, 1 },  { 105.0f, 85.0f, 4 },  { 105.0f, 70.0f, -1 },
    };
    for (const auto& t : cases)
        EXPECT_EQ (ds::handleAt (squares, { t.x, t.y }), t.expected) << t.x << ", " << t.y;
    // An empty square at the origin would contain this point if it were simply grown by 3, so
    // emptiness has to be tested before growing. Otherwise a note without handles would react to
    // clicks in the page's corner.
    EXPECT_EQ (ds::handleAt (ds::HandleSquares{}, { 0.0f, 0.0f }), -1) << "empty squares are never hit";
}

TEST (DrawSingCanvas, ANoteIsHitTwoPixelsEitherSideButNotAboveAndTheLaterOneWins)
{
    const auto c = roomy();
    // Both on row 77 (y 103..117): the first over x 102..182, the second over 142..222.
    const std::vector<ds::Note> notes = { note (1.0, 2.0, 77, 1), note (2.0, 2.0, 77, 2) };
    // With 2 px added either side the first note is hit over x 100..184 and the second over
    // 140..224. Left and top edges count as inside, right and bottom ones don't, hence 100 hits
    // while 224 and y 117 miss.
    const struct
    {
        float x, y;
        int expected;
    } cases[] = {
        { 150.0f, 110.0f, 1 },                         // the overlap: the note drawn on top
        { 110.0f, 110.0f, 0 }, { 100.0f, 110.0f, 0 },  // 2 px left of the first
        { 99.0f, 110.0f, -1 }, { 110.0f, 102.0f, -1 }, // 3 px left; 1 px above
        { 223.5f, 110.0f, 1 }, { 224.0f, 110.0f, -1 }, { 150.0f, 117.0f, -1 },
    };
    for (const auto& t : cases)
        EXPECT_EQ (ds::noteAt (c, notes, { t.x, t.y }), t.expected) << t.x << ", " << t.y;
    EXPECT_EQ (ds::noteAt (c, {}, { 150.0f, 110.0f }), -1);
}

TEST (DrawSingCanvas, ThePitchOfARowIsHeldToTheRoll)
{
    const auto c = roomy (0.0, 16.0, 79);
    // The row is the whole part of (y - 70) / 16: 85.9 gives 0 and stays on 79, 86 gives 1 and so
    // 78. Above the roll the answer is held to 79, below it to 48, so a drag that leaves the roll
    // still yields a pitch on it.
    const struct
    {
        float y;
        int expected;
    } cases[] = { { 70.0f, 79 }, { 85.9f, 79 }, { 86.0f, 78 }, { 20.0f, 79 }, { 581.0f, 48 }, { 900.0f, 48 } };
    for (const auto& t : cases)
        EXPECT_EQ (ds::pitchAt (c, t.y), t.expected) << t.y;
    // The row height is 0 at this page height, so dividing by it has to be avoided.
    EXPECT_EQ (ds::pitchAt (ds::canvasFor (800, 120, 76, 0.0, 16.0), 300.0f), 76) << "no rows: the top pitch";
}

TEST (DrawSingCanvas, ZoomKeepsTheBeatUnderTheAnchorWithinTheSectionOnQuarterBeats)
{
    // An anchor of -1 means the middle of the grid; other values here are x positions on the page.
    // For x 326 the anchor is 264 / 640 = 0.4125 of the way across, on beat 6.6. With 8 beats
    // showing, the start becomes 6.6 - 0.4125 * 8 = 3.3, which lands on 3.25.
    const struct
    {
        const char* why;
        double start, span, factor;
        float anchor;
        double section, newStart, newSpan;
    } cases[] = {
        { "the middle beat stays in the middle", 8.0, 16.0, 0.5, -1.0f, 64.0, 12.0, 8.0 },
        { "2 beats is the closest", 0.0, 2.0, 0.5, -1.0f, 64.0, 0.0, 2.0 },
        { "64 beats the widest", 0.0, 64.0, 2.0, -1.0f, 64.0, 0.0, 64.0 },
        { "never past the section's end", 56.0, 8.0, 2.0, -1.0f, 64.0, 48.0, 16.0 },
        { "never before its start", 1.0, 8.0, 2.0, -1.0f, 64.0, 0.0, 16.0 },
        { "a start of 3.3 lands on 3.25", 0.0, 16.0, 0.5, 326.0f, 64.0, 3.25, 8.0 },
        { "3.375 rounds away from zero", 0.0, 16.0, 0.5, 332.0f, 64.0, 3.5, 8.0 },
        { "a section no longer than the span starts at 0", 20.0, 8.0, 2.0, -1.0f, 16.0, 0.0, 16.0 },
        { "the left edge as the anchor keeps the start", 4.0, 16.0, 0.5, 62.0f, 64.0, 4.0, 8.0 },
    };
    for (const auto& t : cases)
    {
        // Starts are quarter beats and spans whole numbers, both exact in binary, so the results
        // can be compared without a tolerance.
        const auto v = ds::zoomed (roomy (t.start, t.span), t.factor, t.anchor, t.section);
        EXPECT_EQ (v.start, t.newStart) << t.why;
        EXPECT_EQ (v.beats, t.newSpan) << t.why;
    }

    // Without a grid width no beat lies under the anchor, so both the start and the span are
    // returned untouched, even though the factor asks for a closer view.
    const auto kept = ds::zoomed (ds::canvasFor (400, 700, 79, 5.0, 16.0), 0.5, -1.0f, 64.0);
    EXPECT_EQ (kept.start, 5.0) << "no grid: the view stays";
    EXPECT_EQ (kept.beats, 16.0);
}

TEST (DrawSingCanvas, TheRangeCaptionAndTheGrid)
{
    // A bar is 4 beats and the end of the view is exclusive: beats 0 to 16 stop at bar 4 and don't
    // name bar 5. A view from 3.25 to 11.25 touches bars 1 to 3, and one that stays within a
    // single bar uses the singular.
    const struct
    {
        double start, span;
        const char* text;
    } captions[] = { { 0.0, 16.0, "BARS 1 TO 4" }, { 4.0, 2.0, "BAR 2" }, { 6.0, 4.0, "BARS 2 TO 3" }, { 3.25, 8.0, "BARS 1 TO 3" } };
    for (const auto& t : captions)
        EXPECT_EQ (ds::rangeCaption (t.start, t.span), t.text);

    // 8 beats is the widest view that still gets quarter-beat lines; anything wider has lines on
    // whole beats only.
    EXPECT_EQ (ds::gridStep (8.0), 0.25);
    EXPECT_EQ (ds::gridStep (8.5), 1.0);
    // Bar lines are the strongest, then beats, then the quarters between. Beat 7.9995 counts as
    // the bar line at 8, so a small rounding error in the beat doesn't make a line fade.
    const struct
    {
        double beat;
        float alpha;
    } lines[] = { { 0.0, 0.16f }, { 8.0, 0.16f }, { 7.9995, 0.16f }, { 5.0, 0.07f }, { 5.25, 0.03f }, { 4.5, 0.03f } };
    for (const auto& t : lines)
        EXPECT_EQ (ds::gridLineAlpha (t.beat), t.alpha) << t.beat;
}

TEST (DrawSingCanvas, TheHandleLabelsSayTheirValues)
{
    // The values lie exactly halfway between two printed ones and are exact in binary, so they
    // show how ties are rounded: 12.5 cents gives 12 and -3.25 dB gives -3.2. Vibrato is shown as
    // (1 + va) * 100, so a stored 0 reads 100%.
    auto n = note (0.0, 1.0, 60, 1);
    n.driftIn = -0.375f;
    n.fc = 12.5f;
    n.driftOut = 1.0f;
    n.g = -3.25f;
    n.va = 0.0f;
    n.fm = 1.5f;
    const char* const expected[] = { "Pitch Drift (in) -0.38", "Fine Pitch 12 cents", "Pitch Drift (out) 1.00",
                                     "Gain -3.2 dB",           "Vibrato 100%",        "Formant +1.5" };
    for (int k = 0; k < ds::handleCount; ++k)
        EXPECT_EQ (ds::handleLabel (n, k), expected[k]) << k;

    // Only a formant above zero gets a plus sign. Negative zero needs its own case because plain
    // number formatting would print it as -0.0.
    const struct
    {
        float fm;
        const char* text;
    } formants[] = { { -1.5f, "Formant -1.5" }, { 0.0f, "Formant 0.0" }, { -0.0f, "Formant 0.0" } };
    for (const auto& t : formants)
    {
        n.fm = t.fm;
        EXPECT_EQ (ds::handleLabel (n, 5), t.text);
    }
    n.fc = 13.5f;
    EXPECT_EQ (ds::handleLabel (n, 1), "Fine Pitch 14 cents") << "halves go to even";
    n.va = -1.0f;
    EXPECT_EQ (ds::handleLabel (n, 4), "Vibrato 0%");
    n.va = 0.625f;
    EXPECT_EQ (ds::handleLabel (n, 4), "Vibrato 162%");
    // handleValue gives the stored field, not the percentage in the label.
    EXPECT_EQ (ds::handleValue (n, 4), 0.625f);
}

TEST (DrawSingCanvas, TheHandleLabelSitsOverOrUnderItsSquareInsideTheArea)
{
    // The label is centred on the square, 305.5 - 50 = 255.5, and its middle lies 23.5 px above
    // the square's for the top handles or below it for the bottom ones: 105.5 + 23.5 = 129.
    const juce::Rectangle<float> square (300.0f, 100.0f, 11.0f, 11.0f);
    EXPECT_EQ (ds::handleLabelBox (square, 1, 80.0f, 702.0f), juce::Rectangle<float> (255.5f, 70.0f, 100.0f, 24.0f));
    EXPECT_EQ (ds::handleLabelBox (square, 4, 80.0f, 702.0f).getCentreY(), 129.0f);
    // Centred on 695.5 the box would reach 745.5, so it is pushed left. The next case is pushed
    // right from 15.5 to 64, which is 2 px inside the grid's left edge at 62.
    EXPECT_EQ (ds::handleLabelBox (square.withX (690.0f), 5, 80.0f, 702.0f).getRight(), 700.0f) << "2 px left of the area's edge";
    EXPECT_EQ (ds::handleLabelBox (square.withX (60.0f), 3, 80.0f, 702.0f).getX(), 64.0f);
}

TEST (DrawSingCanvas, PickedIsTheCurrentNoteAloneUnlessItIsAmongThePicked)
{
    // selected and the last argument are indices into this list, while the picked set holds ids.
    // Index 1 is id 2, so selecting it with { 2, 3 } picked lights notes 1 and 2.
    const std::vector<ds::Note> notes = { note (0, 1, 60, 1), note (1, 1, 60, 2), note (2, 1, 60, 3) };
    // An index of -1 or one past the end means there is no current note, and then the picked set
    // alone decides.
    const struct
    {
        int selected;
        std::set<int> picked;
        std::array<bool, 3> expected;
    } cases[] = {
        { 0, { 2, 3 }, { true, false, false } }, // a click away from the picked ones
        { 1, { 2, 3 }, { false, true, true } },  { -1, { 1, 3 }, { true, false, true } },
        { -1, {}, { false, false, false } },     { 5, { 2 }, { false, true, false } },
    };
    for (const auto& t : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (ds::isPicked (notes, t.selected, t.picked, i), t.expected[(size_t) i]) << t.selected << " " << i;
    EXPECT_FALSE (ds::isPicked (notes, -1, { 1 }, 7));
}

TEST (DrawSingCanvas, TheRowsOfTheKeyTheKeysAndTheOctaves)
{
    // Builds one octave from C up as a string, x for a row in the key. The key is a pitch class
    // with C as 0, and minor is the natural minor.
    const auto rowsIn = [] (int key, bool minor)
    {
        juce::String in;
        for (int p = 60; p < 72; ++p)
            in << (ds::inScale (p, key, minor) ? "x" : ".");
        return in;
    };
    EXPECT_EQ (rowsIn (0, false), "x.x.xx.x.x.x") << "C major";
    EXPECT_EQ (rowsIn (9, true), "x.x.xx.x.x.x") << "A minor shares its notes";
    EXPECT_EQ (rowsIn (2, true), "x.x.xx.x.xx.") << "D minor: D E F G A Bb C";
    EXPECT_EQ (rowsIn (7, false), "x.x.x.xx.x.x") << "G major";
    // In C++ -10 % 12 is -10, so the remainder has to be brought back into 0..11. It becomes 2, a
    // D, which belongs to D minor.
    EXPECT_TRUE (ds::inScale (-10, 2, true)) << "pitch class of a negative pitch";

    juce::String keys;
    for (int p = 60; p < 72; ++p)
        keys << (ds::blackKey (p) ? "b" : "w");
    EXPECT_EQ (keys, "wbwbwwbwbwbw");
    EXPECT_EQ (ds::octaveLabel (60), "C4");
    EXPECT_EQ (ds::octaveLabel (72), "C5");
    EXPECT_EQ (ds::octaveLabel (0), "C-1");
    EXPECT_EQ (ds::octaveLabel (61), "");
}

TEST (DrawSingCanvas, TheMessageLineSaysWhatMattersMost)
{
    // While the helper is up, a collector text wins over the status. Once it is down both give way
    // to the reason: not running on a Mac that could run it, otherwise the hardware, worded by
    // platform.
    const struct
    {
        const char *status, *collector;
        bool up, arm, windows;
        const char* text;
        bool warning;
    } cases[] = {
        { "notes saved", "", true, true, false, "notes saved", false },
        { "notes saved", "fetching the take", true, false, false, "fetching the take", false },
        { "singing didn't work", "", true, false, false, "singing didn't work", true },
        { "notes saved", "fetching", false, true, false,
          "The voice helper isn't running: you can draw and hear notes; open Brakkensol Voice to have them sung.", true },
        { "", "", false, false, false,
          "You can draw and hear notes, but not have them sung: The voice helper needs a Mac with Apple Silicon (M1 or later).", true },
        { "", "", false, false, true,
          "You can draw and hear notes, but not have them sung: The voice helper is for Macs with Apple Silicon only (not Windows).",
          true },
    };
    for (const auto& t : cases)
    {
        // messageIsWarning sees only the finished text, so rewording a message in messageText can
        // change whether it shows as a warning.
        const auto text = ds::messageText (t.status, t.collector, t.up, t.arm, t.windows);
        EXPECT_EQ (text, t.text);
        EXPECT_EQ (ds::messageIsWarning (text), t.warning) << t.text;
    }
}

/** The y of every point of a path and how many sub-paths it has. */
struct PathPoints
{
    std::vector<juce::Point<float>> points;
    int subPaths = 0;
};
PathPoints pointsOf (const juce::Path& path)
{
    PathPoints out;
    // Only starts and straight lines are collected, as both keep their point in x1 and y1. Each
    // gap in a drawn line begins a new sub-path, so their count tells how many pieces it has.
    for (juce::Path::Iterator i (path); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::startNewSubPath)
            ++out.subPaths;
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            out.points.push_back ({ i.x1, i.y1 });
    }
    return out;
}

// Holds one take as level and pitch frames plus the note it was sung for. Tests alter the frames
// or a copy of the note, and shapes reads the members afresh on each call, so changes must come
// before it.
class SungTake : public ::testing::Test
{
protected:
    // At 120 BPM a beat is 100 frames: the sung note covers frames 100..200.
    ds::Canvas c = roomy();
    ds::Note sung = note (1.0, 1.0, 70, 1);
    std::vector<float> levels = std::vector<float> (400, 0.5f);
    std::vector<double> pitches;

    SungTake()
    {
        // The wobble reaches 0.4 of a semitone, which is 6.4 px at 16 px a row.
        for (int k = 0; k < 400; ++k)
            pitches.push_back (70.0 + 0.4 * std::sin (k * 0.5)); // a wobble around the sung pitch
    }

    // n says where and how the note is drawn now; sung says which frames of the take belong to it.
    // Passing both lets a moved note keep its own audio.
    ds::SungShapes shapes (const ds::Note& n) const { return ds::sungShapes (c, ds::noteRect (c, n), n, sung, 120.0, levels, pitches); }
    // A pitch without any deviation is drawn through the middle of its row. Higher pitches have
    // smaller y values, hence the minus signs in the tests.
    float rowMiddle (int pitch) const { return c.rowTop (pitch) + c.rowHeight * 0.5f; }
};

TEST_F (SungTake, TheOutlineFollowsTheLevelInsideTheNote)
{
    const auto n = sung;
    const auto r = ds::noteRect (c, n);
    // A level of 0.5 gives a height of 14 * 0.5 * 0.9 = 6.3 px, centred on the note.
    const auto outline = shapes (n).outline.getBounds();
    EXPECT_NEAR (outline.getX(), r.getX(), 0.01f);
    EXPECT_NEAR (outline.getRight(), r.getRight(), 0.01f);
    EXPECT_NEAR (outline.getHeight(), 14.0f * 0.5f * 0.9f, 0.01f) << "half the level either side, at 0.9";
    EXPECT_NEAR (outline.getCentreY(), r.getY() + 7.0f, 0.01f);

    levels.clear();
    EXPECT_NEAR (shapes (n).outline.getBounds().getHeight(), 0.0f, 0.01f) << "no level frames: a flat outline";
}

TEST_F (SungTake, ThePitchLineFollowsTheNoteToItsRowAndItsFinePitch)
{
    // Still read from frames 100 to 200 but drawn at x 222..262 and four rows higher. Both end
    // frames get a point, which makes 101.
    auto moved = sung;
    moved.pitch = 74;
    moved.start = 4.0;
    const auto line = pointsOf (shapes (moved).pitch);
    ASSERT_EQ (line.points.size(), 101u) << "a point per frame";
    EXPECT_EQ (line.subPaths, 1);
    for (size_t k = 0; k < line.points.size(); ++k)
        EXPECT_NEAR (line.points[k].y, rowMiddle (74) - (float) (pitches[100 + k] - 70.0) * 16.0f, 0.01f);
    EXPECT_NEAR (line.points.front().x, ds::noteRect (c, moved).getX(), 0.01f);
    EXPECT_NEAR (line.points.back().x, ds::noteRect (c, moved).getRight(), 0.01f);

    // A steady pitch leaves the fine pitch as the only thing that can shift the line.
    pitches.assign (400, 70.0);
    auto fine = sung;
    fine.fc = 50.0f;
    for (const auto& p : pointsOf (shapes (fine).pitch).points)
        EXPECT_NEAR (p.y, rowMiddle (70) - 8.0f, 0.01f) << "50 cents: half a row up";
}

TEST_F (SungTake, StraightenFlattensTheWobbleAndVibratoAmountWidensIt)
{
    auto straight = sung;
    straight.st = 1.0f;
    for (const auto& p : pointsOf (shapes (straight).pitch).points)
        EXPECT_NEAR (p.y, rowMiddle (70), 0.01f);

    // On the scale of the handle's label a va of 1 is 200%. The check asks for more than 1.5 times
    // the spread and not for an exact doubling.
    auto wider = sung;
    wider.va = 1.0f;
    const auto plain = pointsOf (shapes (sung).pitch).points;
    const auto wide = pointsOf (shapes (wider).pitch).points;
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ (plain.size(), wide.size());
    float plainSpread = 0.0f, wideSpread = 0.0f;
    for (size_t k = 0; k < plain.size(); ++k)
    {
        plainSpread = std::max (plainSpread, std::abs (plain[k].y - rowMiddle (70)));
        wideSpread = std::max (wideSpread, std::abs (wide[k].y - rowMiddle (70)));
    }
    EXPECT_GT (wideSpread, plainSpread * 1.5f);
}

TEST_F (SungTake, UnvoicedOrFarFramesBreakTheLine)
{
    // The two bad frames split the line into 100..129, 131..159 and 161..189, which is 30 + 29 +
    // 29 = 88 points. Frames past the end of the take are left out, and the line stops there
    // without another piece.
    pitches[130] = 0.0;   // unvoiced
    pitches[160] = 80.0;  // an octave slip
    pitches.resize (190); // the take ends before the note does
    const auto line = pointsOf (shapes (sung).pitch);
    EXPECT_EQ (line.subPaths, 3);
    EXPECT_EQ (line.points.size(), 88u) << "frames 100..189 less the two broken ones";

    pitches.clear();
    EXPECT_TRUE (shapes (sung).pitch.isEmpty()) << "no pitch frames, no line";
}
} // namespace
