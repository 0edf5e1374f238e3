// The selector widgets that need no processor of ours: the segmented switch, the stepper, the style
// chips and the program browser, driven by synthesised clicks and drawn into images.

#include "LookTestSupport.h"
#include "WidgetTestSupport.h"

#include "ui/widgets/ChoiceChips.h"
#include "ui/widgets/PresetBrowser.h"
#include "ui/widgets/Segmented.h"
#include "ui/widgets/Stepper.h"

namespace
{
using namespace svtest;

// Used wherever a test does not loop over the themes.
const sv::ui::Theme* violet = sv::ui::theme (0);

TEST (Segmented, IndexTruncatesAcrossTheWidthAndClampsToTheEnds)
{
    // With 300 pixels and three labels a segment is 100 wide and owns its left edge: 99.9 still
    // gives 0, 100 gives 1. The right end would compute to 3, so it has to be clamped to 2.
    const struct
    {
        float x, width;
        int count, expected;
    } cases[] = {
        { 0.0f, 300.0f, 3, 0 },   { 99.9f, 300.0f, 3, 0 },  { 100.0f, 300.0f, 3, 1 }, { 299.9f, 300.0f, 3, 2 },
        { -50.0f, 300.0f, 3, 0 }, { 300.0f, 300.0f, 3, 2 }, { 1e6f, 300.0f, 3, 2 },   { 10.0f, 300.0f, 1, 0 },
        { 10.0f, 300.0f, 0, -1 }, { 10.0f, 0.0f, 3, -1 }, // no labels, no width: nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ (Segmented::indexAt (c.x, c.width, c.count), c.expected) << c.x << " of " << c.width << " in " << c.count;
}

TEST (Segmented, ClickPicksTheSegmentAndTheSelectedFaceIsFixedInEveryTheme)
{
    // The vector is shared by all the themes and by the empty switch below, so its final size also
    // shows that the latter added nothing.
    std::vector<int> picks;
    // The pick callback only records and never changes this, so the middle segment stays the
    // selected one however often the others are clicked.
    int selected = 1;
    for (int k = 0; k < sv::ui::themeCount; ++k)
    {
        const sv::ui::Theme* theme = sv::ui::theme (k);
        Segmented s (
            { "A", "B", "C" }, [&] { return selected; }, [&] (int i) { picks.push_back (i); }, theme);
        s.setSize (300, 30);
        // Clicks at -4 and at the full width of 300 land outside the segments and must still pick
        // the first and the last.
        click (s, -4.0f, 10.0f);
        click (s, 150.0f, 10.0f);
        click (s, 300.0f, 10.0f);
        const auto d = drawComponent (s);
        // x = 108 is 8 pixels into the middle, selected segment; x = 8 is the same spot in the
        // first, unselected one. Both stay clear of the centred part of a segment.
        EXPECT_TRUE (near (d.at (108, 8), sv::ui::selectedFace)) << theme->name;
        EXPECT_TRUE (near (d.at (8, 8), theme->inset)) << theme->name;
        EXPECT_EQ (textOf (d), "ABC");
    }
    // Three picks per theme, in click order. Twelve entries also tie this list to four themes, so
    // it has to grow with themeCount.
    EXPECT_EQ (picks, (std::vector<int>{ 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2 }));

    // The getter still answers 0 although no segment 0 exists, so both the click and the drawing
    // have to cope with an index that has no label.
    Segmented empty (
        {}, [] { return 0; }, [&] (int i) { picks.push_back (i); }, violet);
    empty.setSize (300, 30);
    click (empty, 10.0f, 10.0f);
    drawComponent (empty);
    EXPECT_EQ (picks.size(), 12u);
}

TEST (Stepper, StepsWrapRoundBothWaysWithHalvesRoundedToEven)
{
    // The value is the normalised one, so the current step is value * (steps - 1): 5/11 with 12
    // steps is step 5, whose neighbours are 4 and 6. A result of -1 tells the caller to write
    // nothing.
    const struct
    {
        float value;
        int steps;
        bool left;
        int expected;
    } cases[] = {
        { 1.0f, 12, false, 0 },                                                               // last, right: first
        { 0.0f, 12, true, 11 },                                                               // first, left: last
        { 5.0f / 11.0f, 12, true, 4 }, { 5.0f / 11.0f, 12, false, 6 }, { 0.5f, 2, false, 1 }, // 0.5 rounds to 0 (even)
        { 0.125f, 5, false, 1 },                                                              // 0.5 of a step rounds to 0
        { 0.375f, 5, false, 3 },                                                              // 1.5 rounds to 2
        { 0.0f, 1, false, -1 },        { 0.0f, 0, true, -1 },                                 // nothing to step through
    };
    for (const auto& c : cases)
        EXPECT_EQ (Stepper::nextStep (c.value, c.steps, c.left), c.expected)
            << c.value << " of " << c.steps << (c.left ? " left" : " right");
}

TEST (Stepper, ClickWritesOneGestureAndAMissingParameterDrawsFrameAndArrowsOnly)
{
    // Parameter 0 has twelve choices to step through; parameter 1 has a single one, so it has no
    // next step.
    TestProcessor p ({ 12, 1 }, 0);
    auto* param = p.choice (0);
    Stepper s (param, violet);
    s.setSize (120, 28);
    // Set before the log exists, so that the log holds the click's events alone.
    param->setValueNotifyingHost (1.0f);
    {
        GestureLog log (*param);
        click (s, 100.0f, 10.0f); // right half at the last step: the first
        EXPECT_EQ (log.events, GestureLog::gesture (0.0f));
    }
    click (s, 59.9f, 10.0f); // left half at the first: the last
    EXPECT_EQ (param->getIndex(), 11);
    click (s, 60.0f, 10.0f); // the middle counts as the right half
    EXPECT_EQ (param->getIndex(), 0);
    EXPECT_EQ (textOf (drawComponent (s)), "<>C0"); // the arrows, then the value

    // With one choice the click must not even open an empty gesture, hence the check on the whole
    // log and not on the index.
    Stepper single (p.choice (1), violet);
    single.setSize (120, 28);
    GestureLog quiet (*p.choice (1));
    click (single, 100.0f, 10.0f);
    EXPECT_TRUE (quiet.events.empty());

    Stepper missing (nullptr, violet);
    missing.setSize (120, 28);
    click (missing, 100.0f, 10.0f);
    EXPECT_EQ (textOf (drawComponent (missing)), "<>");
}

TEST (ChoiceChips, ChipsFollowTheCaptionAndClicksWriteTheirIndexOnlyInsideAChip)
{
    TestProcessor p ({ 2, 4 }, 0);
    ChoiceChips chips (p.choice (0), violet);
    chips.setSize (400, 30);
    // Has to match the font the chips measure their labels with, since the expected width is the
    // text's own width plus 28.
    const auto font = sv::ui::mono (10.5f, false, 0.14f);
    // The rectangles come from the widget itself, so the clicks below follow the chips when label
    // widths change with the font.
    const auto c0 = chips.chip (0), c1 = chips.chip (1);
    EXPECT_FLOAT_EQ (c0.getX(), 64.0f);
    EXPECT_FLOAT_EQ (c0.getWidth(), font.getStringWidthFloat ("C0") + 28.0f);
    EXPECT_FLOAT_EQ (c1.getX(), c0.getRight() + 8.0f);
    EXPECT_FLOAT_EQ (c0.getY(), 1.0f);
    EXPECT_FLOAT_EQ (c0.getHeight(), 28.0f);
    // Two choices make chips 0 and 1; an index past the last gives an empty rectangle.
    EXPECT_TRUE (chips.chip (2).isEmpty());

    GestureLog log (*p.choice (0));
    // A chip owns its left edge but not its right one: this click counts, while the one at
    // c1.getRight() below does not.
    click (chips, c1.getX(), 15.0f);
    EXPECT_EQ (log.events, GestureLog::gesture (1.0f));
    for (const float x : { 10.0f, 63.9f, c0.getRight(), c1.getX() - 0.1f, c1.getRight() }) // caption, gap, past the end
        click (chips, x, 15.0f);
    // The chip spans y from 1 to 29 and the lower edge is outside, so y = 29 misses.
    click (chips, c0.getX() + 1.0f, 29.0f); // below the chips
    // One gesture logs three events, so 3 means that none of the six misses wrote anything, and 6
    // further down means exactly one more gesture.
    EXPECT_EQ (log.events.size(), 3u);
    click (chips, c0.getX(), 1.0f);
    EXPECT_EQ (log.events.size(), 6u);
    EXPECT_EQ (p.choice (0)->getIndex(), 0);

    // the selected chip wears the fixed face, the others the theme's raised fill
    const auto d = drawComponent (chips);
    EXPECT_TRUE (near (d.at ((int) c0.getX() + 4, 15), sv::ui::selectedFace));
    EXPECT_TRUE (near (d.at ((int) c1.getX() + 4, 15), violet->raised));
    EXPECT_EQ (textOf (d), "STYLEC0C1");

    ChoiceChips missing (nullptr, violet);
    missing.setSize (400, 30);
    click (missing, 70.0f, 15.0f);
    EXPECT_EQ (textOf (drawComponent (missing)), "STYLE");
}

TEST (PresetBrowser, ArrowsWrapRoundAndTheNumberComesBeforeTheName)
{
    TestProcessor p ({}, 30);
    PresetBrowser browser (p, violet);
    browser.setSize (260, 30);
    // The arrows take about 28 pixels at each end of the 260: 27.9 is still the left one and 232.1
    // already the right one. With 30 programs, stepping back from 0 gives 29 and stepping on from
    // 29 gives 0.
    const struct
    {
        int from;
        float x;
        int expected;
    } cases[] = { { 0, 5.0f, 29 }, { 29, 255.0f, 0 }, { 4, 27.9f, 3 }, { 4, 232.1f, 5 } };
    for (const auto& c : cases)
    {
        // Written straight to the processor, without telling the browser, which therefore has to
        // read the current program at the click.
        p.current = c.from;
        click (browser, c.x, 15.0f);
        EXPECT_EQ (p.current, c.expected) << c.from << " at " << c.x;
    }

    p.current = 0;
    const auto d = drawComponent (browser);
    // Program 0 is shown as 01, counted from one with two digits. The name is looked up without
    // the space that getProgramName puts into it.
    const auto* number = d.find ("01");
    const auto* name = d.find ("Program1");
    // Asserted, not expected, because the pointers are dereferenced right after.
    ASSERT_NE (number, nullptr);
    ASSERT_NE (name, nullptr);
    EXPECT_LT (number->x, name->x);
    // The number must start to the right of the left arrow's zone.
    EXPECT_GE (number->x, 29.0f);
}

TEST (PresetBrowser, MenuListsEveryProgramTicksTheCurrentAndItsResultSelects)
{
    TestProcessor p ({}, 30);
    p.current = 7;
    PresetBrowser browser (p, violet);
    browser.setSize (260, 30);
    int items = 0;
    // Kept in a variable because the iterator only refers to the menu and would dangle on a
    // temporary.
    const auto menu = browser.menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Item ids are the program index plus one, since JUCE keeps 0 for a menu closed without a
        // choice.
        EXPECT_EQ (item.itemID, items + 1);
        EXPECT_EQ (item.text, p.getProgramName (items));
        EXPECT_EQ (item.isTicked, items == 7);
        ++items;
    }
    EXPECT_EQ (items, 30);

    // pick takes a menu id, not an index, so 5 selects program 4. Of the ignored ids, 0 is a
    // dismissed menu and 31 is one past the last program.
    browser.pick (5);
    EXPECT_EQ (p.current, 4);
    for (const int ignored : { 0, -1, 31 })
        browser.pick (ignored);
    EXPECT_EQ (p.current, 4);
}

TEST (PresetBrowser, WithoutProgramsOrWidthNothingHappens)
{
    TestProcessor none ({}, 0);
    PresetBrowser browser (none, violet);
    browser.setSize (260, 30);
    // The left arrow, the middle and the right arrow; with no programs, wrapping round would have
    // no count to work with.
    for (const float x : { 5.0f, 130.0f, 255.0f })
        click (browser, x, 15.0f);
    EXPECT_EQ (none.current, 0);
    EXPECT_EQ (drawComponent (browser).find ("01"), nullptr);

    TestProcessor some ({}, 30);
    // Never given a size, so its width is zero. A left step would give 29 and a right step 1, so 0
    // shows that neither arrow acted.
    PresetBrowser narrow (some, violet);
    click (narrow, 0.0f, 0.0f);
    EXPECT_EQ (some.current, 0);
}
} // namespace
