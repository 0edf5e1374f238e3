// The section view on the processor's harness: following the song's sections and sending its shape
// after the pause (the job's queue), editing by mouse, keys, buttons and menus, and what it paints;
// the AI layer run it asks for and the AI layer popup's sources.

#include "ui/pages/PageFixture.h"

#include "ui/look/LookTestSupport.h"
#include "ui/pages/write/LayerPopup.h"
#include "ui/pages/write/SectionRules.h"
#include "ui/pages/write/SongView.h"

#include "support/AllocationCounter.h"

#include <cmath>
#include <set>

namespace
{
using sv::song::EditOp;
using svtest::PageTest;

/** A mouse event on view at at, pressed at down (the same point when not given), with mods held. */
juce::MouseEvent mouse (SongView& view, juce::Point<float> at, std::optional<juce::Point<float>> down = std::nullopt,
                        juce::ModifierKeys mods = {})
{
    // The event is stamped now for both its time and its press, with a click count of one. It
    // counts as dragged exactly when down is given, so a plain press must leave down out, while a
    // drag or a release after one passes the press point.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &view, &view, now, down.value_or (at), now, 1, down.has_value());
}

// Gives the song section behind each block, left to right. A duplicated block repeats its source's
// index: 0, 1, 1, 2 is a three-section song with its middle section doubled.
std::vector<int> order (const SongView& view)
{
    std::vector<int> from;
    for (const auto& item : view.shape)
        from.push_back (item.sectionIndex);
    return from;
}

// Takes the expected colour from the rule in SectionRules instead of a fixed value, so the paint
// tests hold for whichever theme is applied.
juce::Colour blockColourOf (const sv::ui::Theme& theme, const char* name)
{
    return sv::ui::sections::blockColour (name, theme);
}

/** A status with an open song of sections named and sized so, at version 1; shapes sent go nowhere. */
void openStatus (svtest::FakePageContext& context, std::vector<sv::song::Section> sections)
{
    // The hooks are cleared before the status is filled, so what a test puts in shownStatus isn't
    // overridden and a sent shape brings no new version unless the test makes one.
    context.follow = nullptr;
    context.onRearrange = nullptr;
    context.onSectionChange = nullptr;
    auto& s = context.shownStatus;
    s = {};
    s.songOpen = true;
    s.songVersion = 1;
    s.song.title = "Shape";
    s.song.bpm = 120.0;
    // Start bars come from a running sum, so the ones callers pass are overwritten: lengths 56 and
    // 8 start at bars 0 and 56.
    int first = 0;
    for (auto& section : sections)
    {
        section.startBar = first;
        first += section.bars;
    }
    s.song.sections = std::move (sections);
}

/** Four sections of 8 bars on a 1040 x 182 write page: 32 px a bar, block i from x 8 + 256 i. */
std::vector<sv::song::Section> fourEights()
{
    // The four energies differ so that the blocks differ in height, which the paint and grip tests
    // measure. The equal lengths keep the horizontal sums simple: the block centres lie at 136,
    // 392, 648 and 904.
    return { { "intro", 0, 8, 0.2f }, { "verse 1", 0, 8, 0.5f }, { "chorus 1", 0, 8, 1.0f }, { "outro", 0, 8, 0.3f } };
}

TEST_F (PageTest, TheShapeIsSentAfterThePauseAndASectionChangeQueuesBehindIt)
{
    openSong ("shape-sent");
    SongView view (context);
    view.setSize (1040, 182);
    view.refresh (tick());
    ASSERT_EQ (view.shape.size(), 3u);
    EXPECT_TRUE (view.duplicateButton.isVisible());
    EXPECT_FALSE (view.duplicateButton.isEnabled()) << "nothing selected";
    EXPECT_FALSE (view.undoButton.isVisible());

    // The refresh after setting the selection matters: it enables the button, and a disabled JUCE
    // button ignores triggerClick. The click itself arrives as a posted message, hence the pump
    // after it.
    view.selected = 1;
    view.refresh (tick());
    view.duplicateButton.triggerClick();
    host.pumpMessages (5);
    ASSERT_TRUE (view.edited);
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1, 1, 2 }));
    // The copy goes in right after its source and takes over the selection, so both the selection
    // and the picks move from position 1 to 2.
    EXPECT_EQ (view.selected, 2);
    EXPECT_EQ (view.picked, (std::set<int>{ 2 }));

    // The refreshes below get a made-up clock counted from the last edit, so the pause is tested
    // to the millisecond without waiting. Exactly 1100 ms is still too early.
    const auto at = view.lastEditMs;
    const auto status = context.status();
    view.refresh ({ status, at + 1100 });
    EXPECT_TRUE (view.edited) << "not before more than 1100 ms";
    EXPECT_TRUE (view.undoButton.isVisible());
    // Mode 2 is a drag of a block's right edge. It is set by hand here, and even a minute past the
    // edit the shape must stay unsent until the mode is 0 again.
    view.dragMode = 2;
    view.refresh ({ status, at + 60000 });
    EXPECT_TRUE (view.edited) << "a drag holds the send";
    EXPECT_EQ (context.calls.count ("rearrange"), 0);
    view.dragMode = 0;

    // The edited shape has four blocks, at positions 0 to 3, so 4 is one past the end, as when a
    // menu outlives its block.
    view.sectionMenuChosen (4, 1);
    EXPECT_EQ (context.calls.count ("changeSection"), 0) << "a menu whose block went does nothing";
    EXPECT_TRUE (view.edited);

    // A section change while edited sends the shape first: the job holds both, the shape first.
    std::vector<std::pair<int, EditOp>> queued;
    p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status&)
        {
            // Queueing and reading happen inside the one locked call, so both edits are still in
            // the queue when it is copied.
            view.sectionMenuChosen (3, 1);
            queued = p.song.queuedEdits();
        });
    // The order matters because 3 is a position in the new shape. The song still has sections 0 to
    // 2, so the change has nothing to apply to until the arrangement has gone through.
    EXPECT_EQ (queued, (std::vector<std::pair<int, EditOp>>{ { 0, EditOp::arrangement }, { 3, EditOp::sectionChange } }));
    EXPECT_EQ (context.calls.last ("changeSection"), "3, 0");
    // Sending hands the shape over: edited ends and rebuilding begins in the same step.
    EXPECT_TRUE (view.rebuilding);
    EXPECT_FALSE (view.edited);

    // Nothing changes the shape while it is rebuilt.
    view.duplicateSelected();
    view.removePicked();
    view.addEntry ({ 0, 4, "verse" });
    // False means the key isn't consumed, so it goes on to the parent rather than being swallowed
    // during the rebuild.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    // Outside a rebuild this press would select block 0, so the selection still being 2 afterwards
    // shows that it was ignored.
    view.mouseDown (mouse (view, view.blockRect (0).getCentre()));
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1, 1, 2 }));
    EXPECT_EQ (view.selected, 2);

    // The job's new version ends the rebuild and becomes the shape.
    const auto until = juce::Time::getMillisecondCounter() + 120000;
    // The real job runs here, so the loop pumps messages and refreshes until the view sees the new
    // version. The deadline of two minutes turns a stuck job into a failed expectation instead of
    // a hang.
    while (view.rebuilding && juce::Time::getMillisecondCounter() < until)
    {
        host.pumpMessages (20);
        view.refresh (tick());
    }
    EXPECT_FALSE (view.rebuilding);
    const auto& after = context.status();
    EXPECT_EQ (view.seenChange, after.songVersion);
    ASSERT_EQ (after.song.sections.size(), 4u) << after.message;
    EXPECT_EQ (view.shape.size(), 4u);
    // Names are numbered by occurrence: with the chorus doubled, the block at position 2 is the
    // second chorus.
    EXPECT_EQ (view.shownName (2), "chorus 2");
}

TEST_F (PageTest, ARefreshWhileEditedKeepsTheShapeAndUndoGoesBackToTheSong)
{
    openStatus (context, fourEights());
    SongView view (context);
    view.setSize (1040, 182);
    view.refresh (tick());
    // Nothing is picked, so the key falls back to the selected block. Removing the last one would
    // leave the selection out of range, so it steps back from 3 to 2.
    view.selected = 3;
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ (view.selected, 2) << "the new last block";

    auto& s = context.shownStatus;
    // The song moves on under the edit, to a new version with two sections. The view may take it
    // up only once the local change is sent or undone.
    s.songVersion = 2;
    s.song.sections.resize (2);
    view.refresh (tick());
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1, 2 })) << "local changes are never replaced";

    view.undoButton.triggerClick();
    host.pumpMessages (5);
    {
        // The poll's tick with nothing new: no work on the heap beyond the status copy the poll made.
        const sv::ui::Tick same = tick();
        // This first refresh isn't counted: it takes up whatever the undo left to do. The tick is
        // made outside the count too, as making it copies the status.
        view.refresh (same);
        const svtest::ScopedAllocationCount heap;
        view.refresh (same);
        EXPECT_EQ (heap.count(), 0u);
    }
    EXPECT_FALSE (view.edited);
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ (view.seenChange, 2);
    // The selection was 2, and the song now has blocks 0 and 1 only.
    EXPECT_EQ (view.selected, -1) << "the selection went with its block";
    EXPECT_FALSE (view.undoButton.isVisible());

    // A shape the job took without making a new version stops waiting for one.
    view.selected = 0;
    view.duplicateSelected();
    // Commits directly, without waiting for the pause. With no rearrange hook set, the song stays
    // at version 2, and the view has to notice that nothing is coming.
    view.commitShape();
    ASSERT_TRUE (view.rebuilding);
    // Puts the next refresh measurably later than the commit on the millisecond clock.
    juce::Thread::sleep (2);
    view.refresh (tick());
    EXPECT_FALSE (view.rebuilding);
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 1 })) << "back to the song's own shape";
}

TEST_F (PageTest, BlocksMoveLengthenAndArePickedByMouse)
{
    openStatus (context, fourEights());
    SongView view (context);
    view.setSize (1040, 182);
    view.refresh (tick());
    const float y = 170.0f; // inside every block
    // The pause never passes here: a loaded machine must not send the shape between two presses.
    const auto hold = [&] { view.lastEditMs = juce::Time::getMillisecondCounter() + 3600000; };

    // Block 2 dragged right past block 3's centre (648), then block 4's (904), and back.
    const juce::Point<float> down{ 392.0f, y };
    // The press is at the centre of the second block (8 + 256 + 128 = 392), well away from its
    // right edge, so it starts a move (mode 1) and not a resize.
    view.mouseDown (mouse (view, down));
    EXPECT_EQ (view.dragMode, 1);
    EXPECT_EQ (view.selected, 1);
    view.mouseDrag (mouse (view, { 392.3f, y }, down));
    // 640 is still short of the next block's centre at 648, so the order holds; 650 below is past
    // it and swaps the two.
    view.mouseDrag (mouse (view, { 640.0f, y }, down));
    EXPECT_FALSE (view.edited) << "a press and small moves change nothing";
    view.mouseDrag (mouse (view, { 650.0f, y }, down));
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 2, 1, 3 }));
    view.mouseDrag (mouse (view, { 1000.0f, y }, down));
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 2, 3, 1 }));
    // The same x of 640 now gives another order than before the swap, since centres are those of
    // the current layout. Coming back from the end, the pointer passes the neighbour centred at
    // 648 but not the one at 392, so the block moves back one place and stops.
    view.mouseDrag (mouse (view, { 640.0f, y }, down));
    EXPECT_EQ (order (view), (std::vector<int>{ 0, 2, 1, 3 }));
    // The selection follows the dragged block to its new position.
    EXPECT_EQ (view.selected, 2);
    EXPECT_TRUE (view.edited);
    hold();
    view.mouseUp (mouse (view, { 640.0f, y }, down));
    EXPECT_EQ (view.dragMode, 0);
    EXPECT_EQ (context.calls.count ("rearrange"), 0) << "sent only after the pause";

    // The first block's right edge (262): 32 px a bar, halves away from zero, 1 .. 64 bars.
    struct Case
    {
        // The drag in bars, turned into pixels at 32 px a bar when the event is made.
        float dragBars;
        int bars;
    };
    // The drag is rounded, not the sum: -2.5 becomes -3 and gives 5 bars, where rounding 8 - 2.5 =
    // 5.5 would give 6. The last two cases would reach -32 and 88 bars and are held to 1 and 64.
    for (const auto& c : { Case{ 2.4f, 10 }, Case{ -2.5f, 5 }, Case{ -40.0f, 1 }, Case{ 80.0f, 64 } })
    {
        const juce::Point<float> edge{ 258.0f, y };
        view.mouseDown (mouse (view, edge));
        ASSERT_EQ (view.dragMode, 2);
        view.mouseDrag (mouse (view, edge.translated (c.dragBars * 32.0f, 0.0f), edge));
        EXPECT_EQ (view.shape[0].bars, c.bars) << c.dragBars;
        hold();
        view.mouseUp (mouse (view, edge));
        // Restores the total of 32 bars. Without it the scale and the edge's place would shift,
        // and the next case's press at 258 would miss the edge.
        view.shape[0].bars = 8;
    }

    // Shift and Ctrl (the command key here) clicks pick; they open no menu and start no drag.
    hold();
    view.mouseDown (mouse (view, { 500.0f, 20.0f })); // above the blocks: nothing picked
    EXPECT_TRUE (view.picked.empty());
    // These points fall in the blocks at positions 0, 1 and 2, which start at x 8, 264 and 520. A
    // modified click toggles, so the second one at 400 takes position 1 out of the picks again.
    view.mouseDown (mouse (view, { 100.0f, y }, std::nullopt, juce::ModifierKeys::shiftModifier));
    view.mouseDown (mouse (view, { 400.0f, y }, std::nullopt, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (view.picked, (std::set<int>{ 0, 1 }));
    view.mouseDown (mouse (view, { 700.0f, y }, std::nullopt, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (view.picked, (std::set<int>{ 0, 1, 2 }));
    view.mouseDown (mouse (view, { 400.0f, y }, std::nullopt, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (view.picked, (std::set<int>{ 0, 2 }));
    EXPECT_EQ (view.selected, 1) << "unpicked, still selected";
    EXPECT_EQ (view.dragMode, 0);
    EXPECT_EQ (view.removeButton.getButtonText(), "remove 2");
    view.removeButton.triggerClick();
    host.pumpMessages (5);
    // Picks are positions, not section indexes: the order was 0, 2, 1, 3, so removing positions 0
    // and 2 takes out sections 0 and 1. The selected block, section 2, is now at position 0.
    EXPECT_EQ (order (view), (std::vector<int>{ 2, 3 }));
    EXPECT_EQ (view.selected, 0);

    hold();
    view.mouseDown (mouse (view, { 1030.0f, 20.0f }));
    EXPECT_EQ (view.selected, -1) << "a press beside every block clears the selection";
    EXPECT_TRUE (view.picked.empty());

    // A pinch zooms the shared bar window only on the studio strip.
    ArrView window;
    view.barWindow = &window;
    view.mouseMagnify (mouse (view, { 500.0f, 170.0f }), 2.0f);
    EXPECT_EQ (window.visibleBars, 0.0) << "the write page ignores a pinch";
    view.inStudio = true;
    view.mouseMagnify (mouse (view, { 500.0f, 170.0f }), 2.0f);
    // A window of 0 visible bars stands for the whole song, so the pinch starts from the two
    // remaining blocks' 16 bars and a factor of 2 leaves 8.
    EXPECT_DOUBLE_EQ (window.visibleBars, 8.0) << "half of the 16 bars";
}

TEST_F (PageTest, TheViewPaintsBlocksByKindAndEnergyOnBothFaces)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    openStatus (context, fourEights());
    SongView view (context);
    view.setLookAndFeel (&look);
    view.setSize (1040, 182);
    view.refresh (tick());

    // The write page: blocks stand on the bottom (178), 96 px for full energy.
    auto d = svtest::drawComponent (view);
    const auto& t = *theme;
    // A full-energy block spans y 82 to 178, so y 90 is inside the chorus but above the shorter
    // verse and intro. Where no block stands the view paints nothing, and alpha 0 shows the gap.
    EXPECT_TRUE (svtest::near (d.at (648, 90), blockColourOf (t, "chorus"), 3)) << "full height: the chorus reaches the top";
    EXPECT_TRUE (svtest::near (d.at (392, 150), blockColourOf (t, "verse"), 3));
    EXPECT_EQ (d.at (392, 100).getAlpha(), 0) << "the verse is lower (energy 0.5)";
    EXPECT_TRUE (svtest::near (d.at (136, 170), blockColourOf (t, "intro"), 3));
    EXPECT_EQ (d.at (136, 120).getAlpha(), 0);
    juce::String text;
    // The bar marks where one text run ends and the next begins. Spaces don't appear in the runs,
    // so the expected strings are written without them.
    for (const auto& run : d.runs)
        text += run.text + "|";
    EXPECT_TRUE (text.contains ("INTRO|8BARS|")) << text;
    EXPECT_TRUE (text.contains ("RIGHT-CLICK")) << text;

    view.selected = 0;
    view.duplicateSelected();
    d = svtest::drawComponent (view);
    bool lightHeader = false;
    // Looks for one nearly opaque accent pixel in the header band instead of a fixed spot, so the
    // check doesn't depend on where the glyphs fall. The alpha limit skips their soft edges.
    for (int x = 8; x < 300 && !lightHeader; ++x)
        for (int yy = 4; yy < 26; ++yy)
            lightHeader = lightHeader || (d.at (x, yy).getAlpha() > 200 && svtest::near (d.at (x, yy), t.accentLight, 12));
    EXPECT_TRUE (lightHeader) << "the header turns the light accent while edited";

    // The studio strip: an 8-bar window over a 64-bar song clips the blocks at 8 and 8 + L.
    openStatus (context, { { "verse", 0, 56, 0.5f }, { "chorus", 0, 8, 0.9f } });
    SongView strip (context);
    strip.setLookAndFeel (&look);
    ArrView window;
    // The 736 px between the margins show bars 52 to 60 at 92 px each. The verse ends at bar 56, x
    // 376, so 300 samples the verse and 600 the chorus, whose last four bars are cut off at 744.
    window.firstBar = 52.0;
    window.visibleBars = 8.0;
    strip.barWindow = &window;
    strip.inStudio = true;
    strip.setSize (752, 50);
    strip.refresh (tick());
    EXPECT_FALSE (strip.addButton.isVisible());
    d = svtest::drawComponent (strip);
    EXPECT_EQ (d.at (5, 38).getAlpha(), 0) << "nothing left of x 8";
    EXPECT_EQ (d.at (747, 38).getAlpha(), 0) << "nothing right of 8 + L";
    EXPECT_TRUE (svtest::near (d.at (300, 38), blockColourOf (t, "verse"), 3));
    EXPECT_TRUE (svtest::near (d.at (600, 38), blockColourOf (t, "chorus"), 3));
    text.clear();
    for (const auto& run : d.runs)
        text += run.text + "|";
    EXPECT_FALSE (text.contains ("BPM")) << "no header on the strip while nothing happens";
    // On the strip the name and the length share one run, unlike the write page's two, so no bar
    // stands between them.
    EXPECT_TRUE (text.contains ("VERSE56")) << text;
    EXPECT_TRUE (text.contains ("CHORUS8")) << text;

    // Before a song: the reference's shape, its labels only on blocks wider than 40 px, no editing;
    // with neither, the invitation.
    context.shownStatus = {};
    context.shownStatus.hasReference = true;
    // The reference has 32 bars too, so its one-bar intro is 32 px wide, or 28 after the 2 px
    // inset on each side. Start bars are written out because this status isn't built by
    // openStatus.
    context.shownStatus.reference.sections = { { "intro", 0, 1, 0.2f }, { "chorus", 1, 31, 0.8f } };
    SongView before (context);
    before.setLookAndFeel (&look);
    before.setSize (1040, 182);
    before.refresh (tick());
    EXPECT_FALSE (before.addButton.isVisible());
    before.mouseDown (mouse (before, { 500.0f, 170.0f }));
    EXPECT_EQ (before.selected, -1) << "a reference's blocks don't take presses";
    d = svtest::drawComponent (before);
    text.clear();
    for (const auto& run : d.runs)
        text += run.text + "|";
    EXPECT_TRUE (text.contains ("THESHAPEOFYOURREFERENCE")) << text;
    EXPECT_TRUE (text.contains ("CHORUS")) << text;
    EXPECT_FALSE (text.contains ("INTRO")) << "28 px wide: no label";
    EXPECT_TRUE (svtest::near (d.at (20, 170), blockColourOf (t, "intro"), 3));
    context.shownStatus.hasReference = false;
    // There is no refresh between the change and this drawing, so the paint must read the current
    // status itself to show the invitation.
    d = svtest::drawComponent (before);
    text.clear();
    for (const auto& run : d.runs)
        text += run.text;
    EXPECT_TRUE (text.startsWith ("Yoursong'ssectionsappearhere")) << text;

    view.setLookAndFeel (nullptr);
    strip.setLookAndFeel (nullptr);
    before.setLookAndFeel (nullptr);
}

TEST_F (PageTest, PickedAndSelectedBlocksAloneAreOutlinedWithAGrip)
{
    openStatus (context, fourEights());
    SongView view (context);
    view.setSize (1040, 182);
    view.refresh (tick());
    // Block i spans x 10 + 256 i .. 262 + 256 i after the inset; the grip is 20 px at its middle.
    const int gripY[] = { 153, 144, 130, 150 }; // the blocks stand on 178, 96 px at full energy
    // The tolerance allows for blending at the edges while still telling white from the block
    // colours.
    const auto white = [] (const svtest::Drawing& d, int x, int y) { return svtest::near (d.at (x, y), juce::Colours::white, 10); };
    const struct
    {
        std::set<int> picked;
        int selected;
        // The outlined blocks are the picks and the selection together, so { 0 } with 2 selected
        // outlines both.
        std::set<int> outlined;
    } cases[] = {
        { {}, -1, {} },
        { { 1, 3 }, -1, { 1, 3 } },
        { {}, 2, { 2 } },
        { { 0 }, 2, { 0, 2 } },
    };
    for (const auto& c : cases)
    {
        // Both are set directly and drawn without a refresh, as painting alone decides on the
        // outlines.
        view.picked = c.picked;
        view.selected = c.selected;
        const auto d = svtest::drawComponent (view);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            const bool on = c.outlined.count (i) > 0;
            const int left = 10 + 256 * i, right = 262 + 256 * i;
            EXPECT_EQ (white (d, left, 170), on) << "the outline's left edge";
            EXPECT_EQ (white (d, right - 4, gripY[i]), on) << "the grip, inside the outline";
            // The grips reach 10 px either side of their middle, so the lowest one ends at y 163
            // and 172 is below them all, yet still inside the blocks.
            EXPECT_FALSE (white (d, right - 4, 172)) << "the grip is short";
            EXPECT_FALSE (white (d, left + 40, 170)) << "the block stays filled";
        }
    }
}

TEST_F (PageTest, DeleteAndBackspaceRemoveOnlyWithoutModifiers)
{
    openStatus (context, fourEights());
    SongView view (context);
    view.setSize (1040, 182);
    view.refresh (tick());
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    // A key with a modifier is someone else's shortcut: it passes on and removes nothing.
    const struct
    {
        int key;
        M mods;
        // Also the value keyPressed must return: a key that removes nothing has to report itself
        // unused so others can handle it.
        bool removes;
    } cases[] = {
        { K::deleteKey, M::shiftModifier, false },
        { K::backspaceKey, M::ctrlModifier, false },
        { K::backspaceKey, M::commandModifier, false },
        { K::deleteKey, M::altModifier, false },
        { 'x', {}, false },
        { K::deleteKey, {}, true },
        { K::backspaceKey, {}, true },
    };
    // The shape carries over from case to case, so the two removing keys come last: they take it
    // from four blocks to three, then two, and position 1 exists each time.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.key, c.mods, 0).getTextDescription());
        view.selected = 1;
        view.picked = { 1 };
        const auto before = view.shape.size();
        EXPECT_EQ (view.keyPressed (K (c.key, c.mods, 0)), c.removes);
        EXPECT_EQ (view.shape.size(), before - (c.removes ? 1u : 0u));
    }
}

/** Counts the wheel events a view passes on to its page. */
struct WheelPage : juce::Component
{
    // JUCE's default wheel handling passes an event to the parent, so this rises only when the
    // view doesn't use the wheel itself.
    int wheels = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
};

juce::MouseWheelDetails wheelBy (float dx, float dy)
{
    // The braces zero the fields not set below, so no flag such as reversed or inertial holds a
    // random value.
    juce::MouseWheelDetails w{};
    w.deltaX = dx;
    w.deltaY = dy;
    w.isSmooth = false;
    return w;
}

TEST_F (PageTest, TheWheelMovesTheBarWindowOnlyOnTheStrip)
{
    openStatus (context, { { "verse", 0, 56, 0.5f }, { "chorus", 0, 8, 0.9f } }); // 64 bars in two blocks
    WheelPage page;
    SongView view (context);
    // The view must be a child of the page, or a wheel it passes on would have nowhere to arrive.
    page.addAndMakeVisible (view);
    ArrView window;
    view.barWindow = &window;
    view.setSize (752, 182);
    view.refresh (tick());
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    view.mouseWheelMove (mouse (view, { 300.0f, 100.0f }, std::nullopt, ctrl), wheelBy (0.0f, 0.25f));
    EXPECT_EQ (window.visibleBars, 0.0) << "the write page leaves the window alone";
    EXPECT_EQ (page.wheels, 1) << "and passes the wheel on";

    // The strip's bars run from x 8 over 736 px: a zoom keeps bar 48 of 64 under the pointer.
    view.inStudio = true;
    view.setSize (752, 50);
    view.refresh (tick());
    // Three quarters along the strip, which is bar 48 while all 64 bars are shown.
    const float x = 8.0f + 0.75f * 736.0f;
    view.mouseWheelMove (mouse (view, { x, 30.0f }, std::nullopt, ctrl), wheelBy (0.0f, 0.25f));
    // The zoom leaves about 35.1 bars (64 times 0.549). Starting from the two blocks instead of
    // the 64 bars would give about 1.1.
    EXPECT_NEAR (window.visibleBars, 64.0 * std::exp (-2.4 * 0.25), 1e-4) << "the song's bars, not its blocks";
    EXPECT_NEAR (window.barAt (x, 8.0f, 736.0f, 64), 48.0, 0.01);
    EXPECT_EQ (page.wheels, 1);

    // About 21.7, as bar 48 must stay three quarters into a window of 35.1 bars. That leaves room
    // to scroll left by 2.1 bars without meeting the song's start.
    const double first = window.firstBar;
    view.mouseWheelMove (mouse (view, { x, 30.0f }), wheelBy (-0.1f, 0.0f));
    EXPECT_NEAR (window.firstBar, first - 0.06 * window.visibleBars, 1e-4) << "sideways scrolls";
    view.mouseWheelMove (mouse (view, { x, 30.0f }), wheelBy (0.0f, 0.3f));
    EXPECT_NEAR (window.firstBar, first - 0.06 * window.visibleBars, 1e-4);
    EXPECT_EQ (page.wheels, 2) << "a plain vertical wheel is the page's";
    page.removeChildComponent (&view);
}

TEST_F (PageTest, TheSectionViewFollowsTheSongAndRunsItsAiLayerOverOneRun)
{
    SongView view (context);
    // Reads the recorded calls back as pairs of first section and number of sections, from
    // arguments written like "0, 3".
    const auto runs = [&]
    {
        std::vector<std::pair<int, int>> found;
        for (const auto& args : argsOf ("openAiLayer"))
            found.push_back ({ args.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                               args.fromFirstOccurrenceOf (", ", false, false).getIntValue() });
        return found;
    };
    view.aiLayerClicked();
    EXPECT_TRUE (runs().empty()) << "no sections yet";

    openSong ("ai-layer");
    // Shown by hand first, so that finding it hidden after the refresh proves that the refresh did
    // it.
    view.aiLayerButton.setVisible (true);
    view.refresh (tick());
    ASSERT_EQ (view.shape.size(), 3u);
    EXPECT_EQ (view.shownName (2), "verse 2");
    EXPECT_EQ (view.shape[1].bars, 4);
    EXPECT_FALSE (view.aiLayerButton.isVisible()) << "refresh hides the AI layer button";

    struct Case
    {
        std::set<int> picked;
        int selected;
        bool edited, rebuilding;
        // First section and count. Picks win over the selection, and a gap is filled: 0 and 2
        // picked give { 0, 3 }, with section 1 included.
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        { {}, -1, false, false, { { 0, 3 } } },      // nothing picked: the whole song
        { {}, 1, false, false, { { 1, 1 } } },       // the section last clicked
        { { 0, 2 }, 1, false, false, { { 0, 3 } } }, // picked: lowest to highest
        { { 2 }, 0, false, false, { { 2, 1 } } },
        { { 1 }, -1, true, false, {} }, // a rearrangement waits to be sent
        { { 1 }, -1, false, true, {} }, // or to be applied
    };
    for (const auto& c : cases)
    {
        // Earlier runs are dropped so each case sees its own call, or none.
        context.calls.clear();
        view.picked = c.picked;
        view.selected = c.selected;
        view.edited = c.edited;
        view.rebuilding = c.rebuilding;
        // The button is hidden by now, but JUCE's triggerClick asks only whether it is enabled, so
        // the click still gets through.
        view.aiLayerButton.triggerClick();
        host.pumpMessages (5);
        EXPECT_EQ (runs(), c.expected);
    }
}

TEST_F (PageTest, TheLayerPopupOffersTheMelodicTracksAndPrefersKeys)
{
    openSong ("popup");
    sv::ai::LayerPopup popup (context, theme, 0, 3, nullptr);
    ASSERT_EQ (popup.notesSource.getNumItems(), 3);
    EXPECT_EQ (popup.notesSource.getItemText (0), "a new part, written on your chords (in key)");
    EXPECT_EQ (popup.notesSource.getItemText (1), "the notes of Keys");
    EXPECT_EQ (popup.notesSource.getItemText (2), "the melody you sang in vocal (lead)");
    EXPECT_EQ (popup.notesSource.getItemId (2), 101);
    // Ids differ from positions: the tracks count up from 100, so 100 is the entry at position 1.
    // The new part comes first in the list, yet isn't the default when there is a keys track.
    EXPECT_EQ (popup.notesSource.getSelectedId(), 100) << "the keys track is picked first";
    // The mode is sent while the popup is being built, before the user touches anything.
    EXPECT_EQ (popup.calls.last ("setMode"), "0");
}
} // namespace
