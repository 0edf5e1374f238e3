// The grids' frame on the pages' fixture: the toolbar, the audition loop through the processor's
// blocks, picking bars on the section strip and the ruler, the edit menu's actions, the wheel and
// pinch, a dock too small for a grid, and what the frame paints.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/track/DrumGrid.h"
#include "ui/pages/track/NoteGrid.h"

#include <cmath>
#include <limits>

namespace
{
using sv::song::Note;
using svtest::PageTest;

Note hit (double start, int pitch = 36)
{
    return { start, 0.25, pitch, 0.8f, false, -1 };
}

// The press position passed on is always the event's own position, also for a drag. A drag event
// built here therefore says nothing about where the drag began, and the grid has to remember that
// from its own mouseDown. Tests must send the press first.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y, int clicks = 1, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), clicks, false);
}

// The details are zeroed first, so the reversed, smooth and inertial flags are all false and just
// the two deltas vary from test to test.
juce::MouseWheelDetails wheelOf (float dx, float dy)
{
    juce::MouseWheelDetails w{};
    w.deltaX = dx;
    w.deltaY = dy;
    return w;
}

/** A drum grid over the fixture's song: 12 bars of "verse 1", "chorus", "verse 2", open on the drums. */
struct Grid
{
    // Sections count in bars while the view and the picks count in beats: "chorus" starts at bar 4
    // and lasts 4 bars, which is beats 16 to 32. The sections fill the 12 bars without a gap, so
    // any beat from 0 up to 48 has a section under it.
    Grid (sv::ui::PageContext& context, const sv::ui::Theme*& theme) : grid (context, theme)
    {
        grid.setSize (1000, 400);
        grid.track = 2;
        grid.bars = 12;
        grid.sections = { { "verse 1", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f }, { "verse 2", 8, 4, 0.5f } };
        grid.viewStart = 0;
        grid.viewBeats = 48; // the whole song
    }
    // Goes through the same mapping and the grid's current view, so a test can name a beat and
    // still hit the right pixel after the view has moved.
    float xOf (double beat) const { return sv::ui::grid::xOf (beat, grid.leftColumn(), grid.gridWidth(), grid.view()); }
    DrumGrid grid;
};

// Buttons run from the left edge, each starting after the one before it, while the edit button is
// held 10 pixels from the right: at width 900 it starts at 900 - 10 - 64 = 826. The roll's row has
// no record button, so its zoom buttons start at 84 instead of 152.
TEST_F (PageTest, TheToolbarsButtonsSitInOrderAndShrinkToWhatIsLeft)
{
    DrumGrid drums (context, theme);
    NoteGrid roll (context, theme);
    const struct
    {
        GridFrame& frame;
        int width;
        // Just the buttons worth checking are listed for a case. At width 170 the row ends at 160,
        // so the zoom-out button at 152 keeps 8 of its 30 pixels, and the zoom-in button at 164 is
        // past the end and gets width 0, not a negative one.
        std::vector<std::pair<juce::Button*, juce::Rectangle<int>>> want;
    } cases[] = {
        { drums,
          900,
          { { &drums.playButton, { 10, 4, 64, 26 } },
            { &drums.recButton, { 80, 4, 62, 26 } },
            { &drums.zoomOutButton, { 152, 4, 30, 26 } },
            { &drums.zoomInButton, { 186, 4, 30, 26 } },
            { &drums.wholeButton, { 220, 4, 96, 26 } },
            { &drums.gridButton, { 320, 4, 52, 26 } },
            { &drums.feelButton, { 376, 4, 104, 26 } },
            { &drums.editButton, { 826, 4, 64, 26 } } } },
        { roll,
          900,
          { { &roll.playButton, { 10, 4, 64, 26 } },
            { &roll.zoomOutButton, { 84, 4, 30, 26 } },
            { &roll.wholeButton, { 152, 4, 96, 26 } },
            { &roll.gridButton, { 252, 4, 52, 26 } },
            { &roll.inKeyButton, { 308, 4, 84, 26 } } } },
        { drums,
          170,
          { { &drums.recButton, { 80, 4, 62, 26 } },
            { &drums.zoomOutButton, { 152, 4, 8, 26 } }, // what is left before the bar's end
            { &drums.zoomInButton, { 164, 4, 0, 26 } },
            { &drums.editButton, { 96, 4, 64, 26 } } } },
    };
    for (const auto& c : cases)
    {
        // The size change is what lays the toolbar out. The same drum grid goes from 900 to 170,
        // so the last case also shows that a layout keeps nothing from the wider one.
        c.frame.setSize (c.width, 300);
        for (const auto& [button, bounds] : c.want)
            EXPECT_EQ (button->getBounds(), bounds) << button->getButtonText() << " at width " << c.width;
    }
    EXPECT_TRUE (drums.playButton.getProperties()["primary"]);
    // These stay out of sight because the edit menu offers their actions. They still have to
    // exist, since picking a menu item clicks them.
    for (auto* hidden : { &drums.copyButton, &drums.everyButton, &drums.clearButton, &drums.undoButton, &drums.biggerButton })
        EXPECT_FALSE (hidden->isVisible()) << hidden->getButtonText();
    // A button that took the focus when clicked would be offered key presses before the grid, and
    // the grid plays drums from the keys.
    EXPECT_FALSE (drums.zoomInButton.getWantsKeyboardFocus());
    EXPECT_EQ (drums.clearButton.getTooltip(), "erase the hits in the bars you picked (or the ones you see)");
    EXPECT_EQ (roll.clearButton.getTooltip(), "erase the notes in the bars you picked (or the ones you see)");
    drums.setSize (900, 20);
    EXPECT_EQ (drums.playButton.getHeight(), 12) << "a short grid's toolbar is as high as it has room for";
}

// Follows one loop from the click through the processor's blocks to the stop, then through a stop
// the grid did not ask for. Two of the hits lie inside the picked beats 32 to 40, the one at 20
// outside.
TEST_F (PageTest, PlayLoopsThePickedBarsWithTheSongAndStopGivesEverythingBack)
{
    openSong ("grid-play");
    host.prepare (48000.0, 512);
    Grid g (context, theme);
    g.grid.notes = { hit (32), hit (33, 38), hit (20) };
    g.grid.pickStart = 32;
    g.grid.pickEnd = 40;

    g.grid.playButton.triggerClick();
    // The click, and the housekeeping tick that hands the opened song's stems to the player.
    for (int tick = 0; tick < 500 && p.songTransport.length() == 0; ++tick)
        sv::plugin::HeadlessHost::pumpMessages (10);
    // Nothing can play while the length is 0, so the checks on blocks below would mean nothing
    // without this.
    ASSERT_GT (p.songTransport.length(), 0);
    EXPECT_EQ (g.grid.playButton.getButtonText(), "stop");
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), 2);
    EXPECT_EQ (p.player.liveTrack.load(), 2) << "the track's own stem is left out";
    EXPECT_DOUBLE_EQ (p.songTransport.auditionStart(), 32);
    EXPECT_DOUBLE_EQ (p.songTransport.auditionLength(), 8);

    const double bpm = p.songTransport.tempo();
    bool wrapped = false;
    double last = 0.0;
    // The loop is 8 beats, 4 s at 120 bpm, so it comes round after about 375 of the 600 blocks.
    for (int block = 0; block < 600; ++block) // 6.4 s, 12.8 beats at 120 bpm: the loop wraps
    {
        host.process (512);
        // The position is in samples: divided by the rate it gives seconds, and times bpm / 60
        // beats. The lower bound allows 1e-9 for the rounding in this sum; the upper bound is
        // strict because beat 40 already belongs to the next round.
        const double beat = p.songTransport.nextPosition() / 48000.0 * bpm / 60.0;
        ASSERT_GE (beat, 32.0 - 1e-9) << "block " << block;
        ASSERT_LT (beat, 40.0) << "block " << block;
        // A position earlier than the block before means the loop went round. last starts at 0,
        // below the loop's first beat, so the first block cannot count as a wrap.
        wrapped = wrapped || beat < last;
        last = beat;
    }
    EXPECT_TRUE (wrapped);
    // The refresh takes the button's text from what the processor is doing, so it must leave
    // "stop" alone while the loop still runs.
    g.grid.followLoopState();
    EXPECT_EQ (g.grid.playButton.getButtonText(), "stop");

    g.grid.playOrStop();
    EXPECT_EQ (g.grid.playButton.getButtonText(), "play");
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), -1);
    EXPECT_EQ (p.player.liveTrack.load(), -1);
    EXPECT_FALSE (p.songTransport.isPlaying());

    // a loop the processor ends by itself shows "play" at the next refresh
    g.grid.playOrStop();
    // This stop goes past the grid, which still believes its loop is on. A block is run before the
    // loop track and the live track are read, and the button catches up at followLoopState.
    p.songTransport.stopHere();
    host.process (512);
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), -1);
    EXPECT_EQ (p.player.liveTrack.load(), -1);
    g.grid.followLoopState();
    EXPECT_EQ (g.grid.playButton.getButtonText(), "play");

    // stopLoop stops whatever the state, and a grid without a track starts nothing
    g.grid.stopLoop();
    // With no track there is nothing to loop, so the same call that started playback above must
    // leave the transport stopped.
    g.grid.track = -1;
    g.grid.playOrStop();
    EXPECT_FALSE (p.songTransport.isPlaying());
    EXPECT_EQ (g.grid.playButton.getButtonText(), "play");
}

// The y of a press chooses the strip: 70 is the section strip, 90 the ruler. A pick always covers
// whole bars or a whole section, and -1, -1 stands for nothing picked.
TEST_F (PageTest, SectionsAndTheRulerPickBars)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    const auto press = [&] (double beat, float y, int clicks = 1)
    {
        grid.mouseDown (mouseAt (grid, g.xOf (beat), y, clicks));
        grid.mouseUp (mouseAt (grid, g.xOf (beat), y, clicks));
    };
    const auto pick = [&] { return sv::ui::grid::Range{ grid.pickStart, grid.pickEnd }; };
    using R = sv::ui::grid::Range;

    press (20, 70); // the chorus on the section strip
    EXPECT_EQ (pick(), (R{ 16, 32 }));
    EXPECT_DOUBLE_EQ (p.songTransport.auditionStart(), 16) << "a new pick is sent as the loop";
    press (30, 70);
    EXPECT_EQ (pick(), (R{ -1, -1 })) << "the picked section again clears";

    press (9, 90); // the ruler: bar 3
    EXPECT_EQ (pick(), (R{ 8, 12 }));
    // The press at 21 anchors bar 6, beats 20 to 24. Dragging to 13 stretches the pick to 12-24
    // and dragging to 2 stretches it to 0-24: the anchor's bar stays in the pick even when the
    // pointer ends up on its other side.
    grid.mouseDown (mouseAt (grid, g.xOf (21), 90));
    grid.mouseDrag (mouseAt (grid, g.xOf (13), 90));
    grid.mouseDrag (mouseAt (grid, g.xOf (2), 90)); // dragged back past the anchor
    grid.mouseUp (mouseAt (grid, g.xOf (2), 90));
    EXPECT_EQ (pick(), (R{ 0, 24 }));
    EXPECT_DOUBLE_EQ (p.songTransport.auditionLength(), 24);

    // The double click arrives here as one press with a click count of 2. Beat 30 is outside 0-24,
    // so its bar 28-32 replaces the pick; beat 29 is then inside that pick, so the next one clears
    // it.
    press (30, 90, 2); // a double click outside the pick picks its bar
    EXPECT_EQ (pick(), (R{ 28, 32 }));
    press (29, 90, 2); // ... and inside it clears
    EXPECT_EQ (pick(), (R{ -1, -1 }));

    grid.pickStart = 8;
    grid.pickEnd = 12;
    // Two pixels past the grid there is no bar to pick, and the old pick must survive. The same
    // holds below for a section strip without sections.
    grid.mouseDown (mouseAt (grid, (float) (grid.leftColumn() + grid.gridWidth() + 2), 90)); // past the grid's right edge
    EXPECT_EQ (pick(), (R{ 8, 12 }));
    grid.sections.clear();
    press (20, 70); // no section there
    EXPECT_EQ (pick(), (R{ 8, 12 }));
}

TEST_F (PageTest, TheOverviewMovesTheViewAndTheWheelAndPinchScrollAndZoom)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.viewBeats = 8;
    const float left = (float) grid.leftColumn(), width = (float) grid.gridWidth();
    // The overview shows all 48 beats whatever the view shows, so it needs its own mapping; g.xOf
    // would give a place within the 8 beats in view.
    const auto songX = [&] (double beat) { return left + (float) (beat / 48.0) * width; };

    // Centring an 8-beat view on beat 30 starts it at 30 - 4 = 26. The drag to 60 would start it
    // at 56, but the last start that keeps the view inside the song is 48 - 8 = 40.
    grid.mouseDown (mouseAt (grid, songX (30), 50)); // outside the view: centred on it
    EXPECT_NEAR (grid.viewStart, 26, 1e-6);
    grid.mouseDrag (mouseAt (grid, songX (60), 50)); // dragged past the end: held inside the song
    EXPECT_NEAR (grid.viewStart, 40, 1e-6);
    grid.mouseUp (mouseAt (grid, songX (60), 50));
    EXPECT_EQ (grid.drag, GridFrame::Drag::none);
    EXPECT_DOUBLE_EQ (p.songTransport.auditionStart(), 40) << "with nothing picked the loop follows the view";

    grid.viewStart = 16;
    grid.mouseWheelMove (mouseAt (grid, 500, 200), wheelOf (0, 1));
    EXPECT_DOUBLE_EQ (grid.viewStart, 14) << "a wheel step scrolls a quarter of the view";
    // Sideways -2 outweighs the vertical 1, so the view moves by 2 steps of 2 beats, from 14 to
    // 18. A positive delta goes back in time, a negative one forward.
    grid.mouseWheelMove (mouseAt (grid, 500, 200), wheelOf (-2, 1));
    EXPECT_DOUBLE_EQ (grid.viewStart, 18) << "the larger delta scrolls";

    // The beat under the pointer before the zoom. Zooming must keep it there, so viewStart has to
    // change together with viewBeats.
    const double under = sv::ui::grid::beatAt (500.0f, grid.leftColumn(), grid.gridWidth(), grid.view());
    // The zoom is exponential in the delta: 0.2 gives a factor of exp (-0.3), so 8 beats become
    // about 5.93. Opposite deltas then cancel out exactly. The pinch below divides instead, and a
    // scale of 0.5 doubles the beats in view.
    grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, juce::ModifierKeys::ctrlModifier), wheelOf (0, 0.2f));
    EXPECT_NEAR (grid.viewBeats, 8 * std::exp (-0.3), 1e-6);
    EXPECT_NEAR (sv::ui::grid::beatAt (500.0f, grid.leftColumn(), grid.gridWidth(), grid.view()), under, 1e-6);
    grid.mouseMagnify (mouseAt (grid, 500, 200), 0.5f);
    EXPECT_NEAR (grid.viewBeats, 16 * std::exp (-0.3), 1e-6);

    // broken deltas and scales change nothing
    const auto before = grid.view();
    // One NaN or infinity stored in the view would spoil every later position worked out from it,
    // and a scale of 0 or below has no meaningful view length. The whole view is compared, so a
    // half-applied change would show too.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    grid.mouseWheelMove (mouseAt (grid, 500, 200), wheelOf (nan, 1));
    grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, juce::ModifierKeys::ctrlModifier), wheelOf (0, inf));
    grid.mouseMagnify (mouseAt (grid, 500, 200), 0.0f);
    grid.mouseMagnify (mouseAt (grid, 500, 200), -2.0f);
    grid.mouseMagnify (mouseAt (grid, 500, 200), nan);
    EXPECT_EQ (grid.view(), before);

    // the piano roll's plain wheel is its rows'; with Shift it scrolls time
    NoteGrid roll (context, theme);
    roll.setSize (1000, 400);
    roll.bars = 12;
    roll.viewStart = 16;
    roll.viewBeats = 8;
    roll.mouseWheelMove (mouseAt (roll, 500, 200), wheelOf (0, 1));
    EXPECT_DOUBLE_EQ (roll.viewStart, 16);
    roll.mouseWheelMove (mouseAt (roll, 500, 200, 1, juce::ModifierKeys::shiftModifier), wheelOf (0, 1));
    EXPECT_DOUBLE_EQ (roll.viewStart, 14);
}

/** A grid whose Option-wheel reaches every note starting in the first beat. */
struct FirstBeatGrid : DrumGrid
{
    using DrumGrid::DrumGrid;
    // Ignores the point and answers with indices into notes, so the velocity steps can be tested
    // without building rows or aiming at a cell.
    std::vector<size_t> notesUnder (juce::Point<float>) const override
    {
        std::vector<size_t> under;
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i].start < 1.0)
                under.push_back (i);
        return under;
    }
};

// Each wheel step is worth 0.05: two steps take 0.8 to 0.9, and five more would reach 1.15 but
// stop at 1. The note at beat 2 is not under the pointer and keeps its 0.8.
TEST_F (PageTest, OptionWheelStepsHowHardAndQuickStepsShareOneUndoCopy)
{
    FirstBeatGrid grid (context, theme);
    grid.setSize (1000, 400);
    grid.track = 2;
    grid.notes = { hit (0), hit (0.5, 38), hit (2, 42) };
    const auto option = juce::ModifierKeys::altModifier;
    grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, option), wheelOf (0, 1));
    grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, option), wheelOf (1, 0)); // sideways counts when there is no dy
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 0.9f);
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 0.9f);
    EXPECT_FLOAT_EQ (grid.notes[2].velocity, 0.8f);
    EXPECT_EQ (grid.undo.size(), 1u) << "steps close together share one undo copy";
    EXPECT_TRUE (grid.dirty);
    for (int i = 0; i < 5; ++i)
        grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, option), wheelOf (0, 1));
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 1.0f);
    // Winding the time of the last edit back stands in for a pause, so the test need not wait. The
    // next step then pushes a second undo copy and goes down from 1 to 0.95.
    grid.lastEdit -= 2000;
    grid.mouseWheelMove (mouseAt (grid, 500, 200, 1, option), wheelOf (0, -1));
    EXPECT_EQ (grid.undo.size(), 2u) << "a step after a pause is a change of its own";
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 0.95f);

    // over nothing Option neither changes nor scrolls
    DrumGrid plain (context, theme);
    plain.setSize (1000, 400);
    plain.notes = { hit (0) };
    plain.viewStart = 8;
    plain.bars = 12;
    plain.mouseWheelMove (mouseAt (plain, 500, 200, 1, option), wheelOf (0, 1));
    EXPECT_TRUE (plain.undo.empty());
    EXPECT_FALSE (plain.dirty);
    EXPECT_DOUBLE_EQ (plain.viewStart, 8);
}

TEST_F (PageTest, TheEditMenuCopiesClearsUndoesAndAsksForTheOtherSize)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.notes = { hit (0), hit (2, 38), hit (16, 42), hit (36) };
    // The pick is the first bar of "verse 1" and holds two of the four hits. The hit at 16 is in
    // the chorus and the one at 36 in "verse 2", so a copy to the verses must spare the first and
    // replace the second.
    grid.pickStart = 0;
    grid.pickEnd = 4;
    (void) svtest::drawComponent (grid); // the paint names the every button after the picked bars' kind
    EXPECT_EQ (grid.everyButton.getButtonText(), "every verse");

    const auto items = [&]
    {
        juce::StringArray texts;
        const auto menu = grid.editMenu();
        // Lists each item as its id and text, with "-" for a separator. The separator takes a
        // place but no id, which is why index 5 below is the item with id 5.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? "-" : juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return texts;
    };
    EXPECT_EQ (items(), juce::StringArray ({ "1 Copy to the rest of the section", "2 Copy to every verse", "3 Clear these bars", "-",
                                             "4 Undo (Cmd + Z)", "5 Bigger editor" }));

    const auto pick = [&] (int item)
    {
        grid.menuPicked (item);
        sv::plugin::HeadlessHost::pumpMessages (30); // the hidden buttons are clicked later
    };
    pick (2); // every verse: bars 1-3 of verse 1 and all of verse 2
    // The two picked hits go into 3 + 4 = 7 other verse bars: 4 + 14 - 1 = 17 notes.
    EXPECT_EQ (grid.notes.size(), 4u + 2u * 7u - 1u) << "the old hit in verse 2 is replaced";
    EXPECT_TRUE (grid.dirty);
    EXPECT_EQ (grid.undo.size(), 1u);
    pick (3); // clear the picked bar
    EXPECT_EQ (std::count_if (grid.notes.begin(), grid.notes.end(), [] (const Note& n) { return n.start < 4; }), 0);
    // Two undos take back the clearing and then the copy, in that order. The third finds an empty
    // undo list and must leave the notes as they are.
    pick (4);
    pick (4);
    EXPECT_EQ (grid.notes, (sv::ui::grid::Notes{ hit (0), hit (2, 38), hit (16, 42), hit (36) }));
    pick (4); // nothing more to undo
    EXPECT_EQ (grid.notes.size(), 4u);

    int bigger = 0;
    grid.onBigger = [&] { ++bigger; };
    // The toggle state decides which size the menu offers. It is set without a notification so
    // that it does not pass for a click and raise the count.
    grid.biggerButton.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (items()[5], "5 Smaller editor");
    pick (5);
    EXPECT_EQ (bigger, 1);
    pick (9); // not an item
    EXPECT_EQ (bigger, 1);

    // no section under the loop's first bar: no copy and no undo copy
    grid.sections = { { "chorus", 4, 4, 0.9f } };
    const auto undos = grid.undo.size();
    pick (1);
    EXPECT_EQ (grid.undo.size(), undos);
    (void) svtest::drawComponent (grid);
    EXPECT_EQ (grid.everyButton.getButtonText(), "every section");
}

TEST_F (PageTest, TheEditMenusAnswerReachesOnlyAGridThatIsStillThere)
{
    // Both are declared outside the inner block because they outlive the grid: the answer is
    // called after the grid is gone, and the count must still be there to show that nothing
    // arrived.
    int bigger = 0;
    std::function<void (int)> answer;
    {
        Grid g (context, theme);
        g.grid.onBigger = [&] { ++bigger; };
        g.grid.editMenuAnswer() (0); // dismissed
        g.grid.editMenuAnswer() (5);
        sv::plugin::HeadlessHost::pumpMessages (30);
        EXPECT_EQ (bigger, 1);
        // Taken while the grid lives and called after the block has destroyed it, as happens with
        // a menu that is still open. The answer has to find out that its grid is gone before it
        // touches any button.
        answer = g.grid.editMenuAnswer();
    }
    // The dock closed while the menu was open.
    answer (3);
    answer (5);
    sv::plugin::HeadlessHost::pumpMessages (30);
    EXPECT_EQ (bigger, 1);
}

TEST_F (PageTest, ADockTooSmallForTheGridKeepsEveryValueFinite)
{
    DrumGrid grid (context, theme);
    grid.setSize (100, 60); // narrower than the row labels
    grid.bars = 8;
    // The premise of the test: with no width left, turning a pixel into a beat would divide by
    // zero or by a negative number. Every gesture below has to cope with that.
    ASSERT_LE (grid.gridWidth(), 0);
    grid.mouseDown (mouseAt (grid, 140, 50));
    grid.mouseDrag (mouseAt (grid, 160, 50));
    grid.mouseUp (mouseAt (grid, 160, 50));
    grid.mouseWheelMove (mouseAt (grid, 50, 30), wheelOf (0, 1));
    grid.mouseWheelMove (mouseAt (grid, 50, 30, 1, juce::ModifierKeys::ctrlModifier), wheelOf (0, 1));
    grid.mouseMagnify (mouseAt (grid, 50, 30), 2.0f);
    grid.zoomAround (1.6, 40);
    grid.wholeSong();
    (void) svtest::drawComponent (grid);
    // The loop's start and length are checked as well as the view, because a bad view would
    // otherwise travel on to the processor. The view also keeps its least length of 2 beats.
    for (double v : { grid.viewStart, grid.viewBeats, p.songTransport.auditionStart(), p.songTransport.auditionLength() })
        EXPECT_TRUE (std::isfinite (v)) << v;
    EXPECT_GE (grid.viewBeats, 2.0);
}

TEST_F (PageTest, TheFramePaintsThePickedSectionTheLabelsAndTheHint)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.setLookAndFeel (&look);
    const auto& t = *theme;
    // The strip's colours are see-through accents, so the expected pixels are worked out by laying
    // them over this background. Picking the section raises the alpha from 0x29, about 16%, to
    // 0xbf, about 75%.
    const juce::Colour frame{ 0xff0d0d0f };

    auto d = svtest::drawComponent (grid);
    EXPECT_NE (d.find ("SONG"), nullptr);
    EXPECT_NE (d.find ("OVERVIEW"), nullptr);
    // Counts the drawn runs holding the text, where find would stop at proving one. Texts are
    // looked up in capitals, and longer ones below without their spaces.
    const auto linesWith = [] (const svtest::Drawing& drawing, const juce::String& text)
    {
        int n = 0;
        for (const auto& run : drawing.runs)
            n += run.text.contains (text) ? 1 : 0;
        return n;
    };
    EXPECT_EQ (linesWith (d, "CHORUS"), 2) << "the overview and the section strip name the sections";
    const int chorusX = (int) g.xOf (17), boxY = 70;
    EXPECT_TRUE (svtest::near (d.at (chorusX, boxY), frame.overlaidWith (t.accent.withAlpha ((juce::uint8) 0x29)), 3));

    grid.pickStart = 16;
    grid.pickEnd = 32;
    grid.dirty = true;
    d = svtest::drawComponent (grid);
    EXPECT_TRUE (svtest::near (d.at (chorusX, boxY), frame.overlaidWith (t.accent.withAlpha ((juce::uint8) 0xbf)), 3))
        << d.at (chorusX, boxY).toDisplayString (true);
    // Labels count bars from 1 and name the last bar included: beats 16 to 32 are 16 / 4 + 1 = 5
    // up to 32 / 4 = 8.
    const auto* label = d.find ("BARS5-8");
    ASSERT_NE (label, nullptr);
    EXPECT_NE (d.find ("RECORDINGYOURCHANGES..."), nullptr);
    grid.setLookAndFeel (nullptr);
}
} // namespace
