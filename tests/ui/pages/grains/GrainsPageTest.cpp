// The grains page on the pages' harness: what its buttons and dials do to the grain settings, its
// undo steps, the held note, the controls syncControls sets, and its controls where the layout puts
// them when painted.

#include "ui/pages/PageFixture.h"

#include "audio/grains/GrainSettingsJson.h"
#include "support/AllocationCounter.h"
#include "ui/pages/grains/GrainsPage.h"

#include <functional>

namespace
{
using sv::grains::Settings;
using svtest::PageTest;

// Each test gets a page of its own over the base fixture's context and theme. The tests drive it
// by calling the buttons' onClick handlers or setting dial values directly, so no mouse or message
// loop is involved, and then read the result back from context.grains, context.published and the
// context's call log.
class GrainsPageTest : public PageTest
{
protected:
    GrainsPage page{ context, theme };

    void SetUp() override
    {
        PageTest::SetUp();
        // Resizing is what places the controls. The layout test asks for the rules at the same
        // 1064 by 644, so the two sizes must change together.
        page.setSize (1064, 644);
    }

    // A property that was never set reads as a void var, which converts to false, so a control
    // that was never marked counts as not primary.
    static bool primary (const juce::Component& c) { return (bool) c.getProperties()["primary"]; }
};

TEST_F (GrainsPageTest, SettingsButtonsMakeOneUndoStepPublishAndMarkThePreset)
{
    // The button lambdas spell out their return type because a deduced one would drop the
    // reference and try to return the TextButton by value, which cannot be copied.
    const struct
    {
        const char* what;
        std::function<void (GrainsPage&, Settings&)> before; // the state the click starts from
        std::function<juce::TextButton&(GrainsPage&)> button;
        std::function<void (const GrainsPage&, const Settings&)> check;
    } cases[] = {
        { "8 with cell 12 picks cell 7",
          [] (GrainsPage& g, Settings& s)
          {
              // With 16 chops cell 12 is valid, but with 8 the last index is 7, so the click has
              // to pull the selection back as well as change the count.
              s.chops = 16;
              g.selectedCell = 12;
          },
          [] (GrainsPage& g) -> juce::TextButton& { return g.chopsButtons[0]; },
          [] (const GrainsPage& g, const Settings& s)
          {
              EXPECT_EQ (s.chops, 8);
              EXPECT_EQ (g.selectedCell, 7);
          } },
        { "16 keeps the cell", [] (GrainsPage& g, Settings&) { g.selectedCell = 5; },
          [] (GrainsPage& g) -> juce::TextButton& { return g.chopsButtons[1]; },
          [] (const GrainsPage& g, const Settings& s)
          {
              EXPECT_EQ (s.chops, 16);
              EXPECT_EQ (g.selectedCell, 5);
          } },
        { "slower at the slowest stays", [] (GrainsPage&, Settings& s) { s.clock = 16; },
          [] (GrainsPage& g) -> juce::TextButton& { return g.slowerButton; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.clock, 16); } },
        { "faster at the fastest stays", [] (GrainsPage&, Settings& s) { s.clock = 0; },
          [] (GrainsPage& g) -> juce::TextButton& { return g.fasterButton; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.clock, 0); } },
        { "slower", [] (GrainsPage&, Settings&) {}, [] (GrainsPage& g) -> juce::TextButton& { return g.slowerButton; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.clock, 5); } },
        { "shape > wraps from 4", [] (GrainsPage&, Settings& s) { s.env = 4; },
          [] (GrainsPage& g) -> juce::TextButton& { return g.shapeNextButton; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.env, 0); } },
        { "shape < wraps from 0", [] (GrainsPage&, Settings& s) { s.env = 0; },
          [] (GrainsPage& g) -> juce::TextButton& { return g.shapePrevButton; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.env, 4); } },
        { "keys", [] (GrainsPage&, Settings&) {}, [] (GrainsPage& g) -> juce::TextButton& { return g.modeButtons[2]; },
          [] (const GrainsPage&, const Settings& s) { EXPECT_EQ (s.mode, 2); } },
        { "reset",
          [] (GrainsPage&, Settings& s)
          {
              // One cell is both switched off and pointed at another chop, because reset has to
              // restore two separate arrays.
              s.cellOn[3] = false;
              s.cellChop[3] = 9;
          },
          [] (GrainsPage& g) -> juce::TextButton& { return g.resetButton; },
          [] (const GrainsPage&, const Settings& s)
          {
              EXPECT_EQ (s.cellOn, Settings::allOn());
              EXPECT_EQ (s.cellChop, Settings::identityCells());
          } },
        { "high cut", [] (GrainsPage&, Settings&) {}, [] (GrainsPage& g) -> juce::TextButton& { return g.highCutButton; },
          [] (const GrainsPage&, const Settings& s)
          {
              // The high cut button works the low-pass flag, and the low cut's flag must stay as
              // it was.
              EXPECT_TRUE (s.lpOn);
              EXPECT_FALSE (s.hpOn);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new page per case starts with an empty history, an unmarked preset and no change flag.
        // The context is shared between cases, so its settings and call log are cleared by hand
        // below.
        GrainsPage fresh (context, theme);
        context.grains = {};
        context.calls.clear();
        // This writes straight into the context, past the page, so the starting state makes no
        // undo step and no publish of its own.
        c.before (fresh, context.grains);
        // A copy taken after the setup and before the click: it is what the undo has to bring
        // back.
        const auto start = context.grains;
        c.button (fresh).onClick();
        c.check (fresh, context.grains);
        // An assertion rather than an expectation, since the undo further down has no meaning
        // without a step. A failure here ends the whole test, later cases included.
        ASSERT_TRUE (fresh.history.canUndo());
        // This holds for clicks that leave the value alone too: faster at clock 0 still records
        // one step and publishes once.
        EXPECT_EQ (fresh.history.size(), 1u);
        EXPECT_EQ (context.calls.count ("publishGrainSettings"), 1);
        EXPECT_EQ (context.published, context.grains);
        EXPECT_TRUE (fresh.changed);
        EXPECT_EQ (fresh.presetButton.getButtonText(), "Init *");
        EXPECT_TRUE (fresh.undoButton.isEnabled());

        fresh.undoButton.onClick();
        // The comparison covers the settings only. The selected cell belongs to the page, so its
        // value after the undo is not checked here.
        EXPECT_EQ (context.grains, start) << "undo brings back the whole record";
        EXPECT_FALSE (fresh.undoButton.isEnabled());
        EXPECT_TRUE (fresh.redoButton.isEnabled());
        EXPECT_EQ (fresh.presetButton.getButtonText(), "Init *") << "an undo is a change too";
    }
}

TEST_F (GrainsPageTest, SyncConvertsAtTheSongsTempoElse120)
{
    page.syncButton.onClick();
    EXPECT_FALSE (context.grains.sync);
    EXPECT_EQ (page.syncButton.getButtonText(), "free");
    // 120 BPM is 2 beats a second and a beat holds four sixteenths, which gives 8. The knob stores
    // the rate on a log scale where 0 is 1 a second and 1 is 100 a second, so 8 lands at about
    // 0.45.
    EXPECT_NEAR (context.grains.knob[0], std::log (8.0) / std::log (100.0), 1e-4) << "1/16 at 120 BPM is 8 a second";
    EXPECT_EQ (page.knobs[0].dial.getTextFromValue (page.knobs[0].dial.getValue()), "8 /s");

    // The tempo now has to come from the open song. At 60 BPM there is one beat a second, so the
    // same 1/16 becomes 4 a second.
    context.follow = nullptr;
    context.shownStatus.songOpen = true;
    context.shownStatus.song.bpm = 60.0;
    // The first click left sync off. Fresh settings turn it on again, so the next click converts
    // from the note value a second time instead of switching back to sync.
    context.grains = {};
    page.syncButton.onClick();
    EXPECT_EQ (page.knobs[0].dial.getTextFromValue (page.knobs[0].dial.getValue()), "4 /s") << "1/16 at 60 BPM";
}

TEST_F (GrainsPageTest, HoldNoteSendsC3OnThenOffAndTouchesNoSettingOrUndoStep)
{
    page.holdButton.onClick();
    EXPECT_TRUE (page.holding);
    EXPECT_TRUE (primary (page.holdButton));
    page.holdButton.onClick();
    EXPECT_FALSE (page.holding);
    EXPECT_FALSE (primary (page.holdButton));
    // The whole list is compared, so an extra or missing note message fails as well. The second
    // click must send the same note with false, or the note would keep sounding.
    EXPECT_EQ (argsOf ("grainsNote"), juce::StringArray ({ "60, 0.85, true", "60, 0.85, false" }));
    // Holding a note is playing, not editing, so unlike the settings buttons it leaves the
    // history, the change flag, the preset name and the published settings alone.
    EXPECT_FALSE (page.history.canUndo());
    EXPECT_FALSE (page.changed);
    EXPECT_EQ (page.presetButton.getButtonText(), "Init");
    EXPECT_EQ (context.calls.count ("publishGrainSettings"), 0);
}

TEST_F (GrainsPageTest, ADialGestureIsOneUndoStepAndEditsThePickedCellOnlyWhenUnlinked)
{
    auto& space = page.knobs[sv::grains::knobSpace].dial;
    page.selectedCell = -1;
    // No mouse is involved, so the start of the gesture is announced by hand. The three values
    // that follow then share one undo step.
    space.onDragStart();
    for (const double v : { 0.4, 0.5, 0.6 })
        space.setValue (v, juce::sendNotificationSync);
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_FLOAT_EQ (context.grains.knob[3], 0.6f);
    // While the knob is linked, a move also writes the value into the cells; cell 9 stands in for
    // them.
    EXPECT_FLOAT_EQ (context.grains.chop[9][3], 0.6f);
    EXPECT_EQ (context.published, context.grains);

    // These two are set behind the page's back, so syncControls has to run before the dial stands
    // for cell 3 instead of the shared value.
    context.grains.link[3] = false;
    page.selectedCell = 3;
    page.syncControls();
    // A second drag start opens a second undo step, which is why the undo below takes back 0.1 and
    // leaves the first gesture's 0.6 in place.
    space.onDragStart();
    space.setValue (0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (context.grains.chop[3][3], 0.1f);
    EXPECT_FLOAT_EQ (context.grains.chop[4][3], 0.6f);
    EXPECT_FLOAT_EQ (context.grains.knob[3], 0.6f);

    page.undoButton.onClick();
    EXPECT_FLOAT_EQ (context.grains.chop[3][3], 0.6f);
    // The setting is a float and the dial a double: 0.6f read back is about 0.60000002, so an
    // exact comparison would fail.
    EXPECT_NEAR (space.getValue(), 0.6, 1e-6) << "the dial follows the undo";

    // The small dials write their fields; "res" writes both resonances.
    page.resDial.onDragStart();
    page.resDial.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (context.grains.hpRes, 0.8f);
    EXPECT_FLOAT_EQ (context.grains.lpRes, 0.8f);
    page.outputDial.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (context.grains.outputDb, -6.0f);
    EXPECT_EQ (page.outputDial.getTextFromValue (-6.0), "-6.0 dB");
    // The fraction turns into cents and both parts carry the sign: -1.25 is one semitone down and
    // 0.25 * 100 = 25 cents down.
    EXPECT_EQ (page.knobs[sv::grains::knobTune].dial.getTextFromValue (-1.25), "-1 st -25c");
}

TEST_F (GrainsPageTest, SyncControlsMarksEnablesAndNamesFromTheSettings)
{
    auto& s = context.grains;
    s.mode = sv::grains::modeKeys;
    s.chops = 16;
    s.sync = false;
    s.reverse = true;
    s.hpOn = true;
    s.link[1] = false;
    // Cell 15 is the last of 16. Its own value for knob 1 counts because that link was cleared
    // above, and 555 is easy to tell from the shared one.
    s.chop[15][1] = 555.0f;
    page.selectedCell = 99; // from outside the page's own range: the last cell shows
    page.syncControls();

    EXPECT_FALSE (primary (page.modeButtons[0]));
    EXPECT_FALSE (primary (page.modeButtons[1]));
    EXPECT_TRUE (primary (page.modeButtons[2]));
    EXPECT_FALSE (primary (page.chopsButtons[0]));
    EXPECT_TRUE (primary (page.chopsButtons[1]));
    EXPECT_FALSE (primary (page.syncButton));
    EXPECT_EQ (page.syncButton.getButtonText(), "free");
    EXPECT_TRUE (primary (page.reverseButton));
    EXPECT_FALSE (primary (page.chokeButton));
    EXPECT_TRUE (primary (page.lowCutButton));
    EXPECT_FALSE (primary (page.highCutButton));
    EXPECT_TRUE (page.lowCutDial.isEnabled());
    EXPECT_FALSE (page.highCutDial.isEnabled());
    EXPECT_FALSE (page.slowerButton.isEnabled()) << "the clock is step mode's";
    EXPECT_FALSE (page.fasterButton.isEnabled());
    EXPECT_FALSE (page.undoButton.isEnabled());
    EXPECT_FALSE (page.redoButton.isEnabled());
    // Selection 99 is brought down to cell 15, and with the link off the dial shows that cell's
    // 555 rather than the shared value.
    EXPECT_DOUBLE_EQ (page.knobs[1].dial.getValue(), 555.0);
    // Setting a dial from the settings must not come back as an edit, or each sync would publish
    // and mark the preset as changed.
    EXPECT_EQ (context.calls.count ("publishGrainSettings"), 0) << "syncing is not a change";
    EXPECT_FALSE (page.changed);

    // "Add to song": a sound, an open song and no recording under way.
    EXPECT_FALSE (page.addButton.isEnabled());
    // The conditions are added one at a time, so each expectation shows which one still holds the
    // button back.
    context.grainsLoaded = true;
    page.syncControls();
    EXPECT_FALSE (page.addButton.isEnabled()) << "no song yet";
    openSong ("grains-add");
    page.syncControls();
    EXPECT_TRUE (page.addButton.isEnabled());
    page.busy = true;
    page.syncControls();
    EXPECT_FALSE (page.addButton.isEnabled());
    EXPECT_TRUE (primary (page.addButton)) << "the page's main action";
}

TEST_F (GrainsPageTest, ThePresetNameLosesItsStarsAndShowsOneAfterAChange)
{
    // Two stars and two spaces all have to go. Otherwise the next change would add its star to a
    // name that already carries some.
    page.presetButton.setButtonText ("Dust  **");
    page.syncControls();
    EXPECT_EQ (page.presetButton.getButtonText(), "Dust");
    page.reverseButton.onClick();
    EXPECT_EQ (page.presetButton.getButtonText(), "Dust *");
}

TEST_F (GrainsPageTest, NoControlTakesTheKeyboardFocusAndTheTipsAreSet)
{
    // The page plays notes from the letter keys, so a button or dial that took the focus on a
    // click would swallow them.
    for (auto* child : page.getChildren())
    {
        EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getName();
        EXPECT_FALSE (child->getMouseClickGrabsKeyboardFocus()) << child->getName();
    }
    EXPECT_TRUE (page.getWantsKeyboardFocus());
    EXPECT_EQ (page.presetButton.getTooltip(), "Presets: Brakkensol's starting points, then yours");
    EXPECT_EQ (page.addButton.getTooltip(), "Record it into your song as a new track (holding a note, in time with the song)");
    EXPECT_EQ (page.syncButton.getTooltip(), "sync: grains on your song's beat (a note value). free: so many a second.");
    EXPECT_TRUE (page.undoButton.getTooltip().isEmpty());
    EXPECT_EQ (page.helpDot.title, "Grains");
    EXPECT_TRUE (page.helpDot.body.endsWith ("A S D F G H J K are C3 to C4."));
}

TEST_F (GrainsPageTest, PaintedWithEveryControlWhereTheLayoutPutsIt)
{
    const auto l = sv::ui::grains::layout (1064, 644);
    EXPECT_EQ (page.presetButton.getBounds(), l.preset);
    EXPECT_EQ (page.addButton.getBounds(), l.add);
    EXPECT_EQ (page.undoButton.getBounds(), l.undo);
    EXPECT_EQ (page.syncButton.getBounds(), l.sync);
    EXPECT_EQ (page.knobs[5].dial.getBounds(), l.knobs[5]);
    EXPECT_EQ (page.knobs[5].dot, l.dots[5]);
    EXPECT_EQ (page.mixDial.getBounds(), l.filterDials[4]);
    EXPECT_EQ (page.outputDial.getBounds(), l.output);
    for (auto* child : page.getChildren())
        EXPECT_TRUE (page.getLocalBounds().contains (child->getBounds())) << child->getName() << " " << child->getBounds().toString();

    // The snapshot includes the child components, which a direct call to paint would leave out.
    const auto image = page.createComponentSnapshot (page.getLocalBounds());
    // The pixel checks below use layout coordinates, which only fit an image at one pixel per
    // unit.
    ASSERT_EQ (image.getWidth(), 1064);
    // A button's face differs from the page behind it: the controls are painted.
    const auto add = l.add.getCentre();
    EXPECT_NE (image.getPixelAt (add.x, add.y), image.getPixelAt (add.x, add.y - 30));
}
} // namespace

namespace
{
TEST_F (GrainsPageTest, TheSettingsLineIsOneLineOfTheLiveSettingsThatReadsBack)
{
    page.modeButtons[2].onClick();
    page.reverseButton.onClick();
    const auto line = page.settingsLine();
    ASSERT_TRUE (line.startsWith ("grains {\"mode\": 2,"));
    EXPECT_FALSE (line.containsAnyOf ("\r\n"));
    // The leading word is cut off first, since only the rest of the line is JSON.
    const auto back = sv::grains::fromVar (juce::JSON::parse (line.fromFirstOccurrenceOf ("grains ", false, false)));
    EXPECT_EQ (back, context.grains);
}
} // namespace

namespace
{
/** The fake without its call log on the hot path: a dial move's own allocations are the ones counted. */
class QuietContext : public svtest::FakePageContext
{
public:
    using FakePageContext::FakePageContext;
    // Logging a call would build strings on the heap and spoil the count, so the override keeps
    // just the copy the test reads afterwards.
    void publishGrainSettings() override { published = grains; }
};

TEST_F (GrainsPageTest, ADialMoveAllocatesNothingOnceTheDragRuns)
{
    QuietContext quiet (p.parameters);
    // The fixture's own page is bound to the logging context, so this test needs a second page
    // over the quiet one.
    GrainsPage grains (quiet, theme);
    grains.setSize (1064, 644);
    auto& length = grains.knobs[sv::grains::knobLength].dial;
    length.onDragStart();
    length.setValue (300.0, juce::sendNotificationSync); // the first step marks the preset

    // Counting starts after the first step, which may allocate for the undo record and the preset
    // text. Each value below differs from the one before, because a slider set to its present
    // value sends no notification.
    svtest::ScopedAllocationCount count;
    for (const double v : { 310.0, 320.0, 330.0 })
        length.setValue (v, juce::sendNotificationSync);
    EXPECT_EQ (count.count(), 0u);
    // This shows that the moves did reach the settings, so a count of zero cannot come from a
    // handler that did nothing.
    EXPECT_FLOAT_EQ (quiet.published.knob[1], 330.0f);
    EXPECT_EQ (grains.presetButton.getButtonText(), "Init *");
}
} // namespace
