// The piano roll on the pages' fixture: notes added, drawn out, moved, stretched, picked and erased
// with the mouse, slides, Option and the wheel, the keys that move and play notes, a held key heard in
// the track's sound through the processor's blocks, what the grid paints, and the dock opening a
// melodic part in the roll and committing its edits.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/track/NoteGrid.h"
#include "ui/pages/track/TrackEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using sv::song::Note;
using svtest::PageTest;

Note note (double start, double length, int pitch, float velocity = 0.8f)
{
    return { start, length, pitch, velocity, false, -1 };
}

// The same point is passed as the position and as the mouse-down position, so an event never
// carries a drag distance of its own. A drag exists only as the sequence of calls made on one
// grid. The modifiers hold just what the caller passes, without a mouse button flag.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), clicks, false);
}

// Takes the vertical delta first, the reverse of the order of JUCE's fields, because most callers
// here turn the wheel vertically.
juce::MouseWheelDetails wheel (float dy, float dx = 0.0f, bool smooth = false)
{
    // The braces zero the fields not set below, such as the reversed and inertial flags, which
    // would otherwise be indeterminate.
    juce::MouseWheelDetails w{};
    w.deltaX = dx;
    w.deltaY = dy;
    w.isSmooth = smooth;
    return w;
}

/** A roll 1000 x 400 on track 1 over 4 bars in C major, the first 16 beats in view and pitches 52 to
    68 in its 17 rows of 16 px. */
struct Roll
{
    // Sets the grid's fields directly instead of opening a song. The 4 bars are 16 beats, exactly
    // the view's width, so the song's end is the view's right edge and the last quarter-beat step
    // starts at 15.75.
    Roll (sv::ui::PageContext& context, const sv::ui::Theme*& theme) : grid (context, theme)
    {
        grid.setSize (1000, 400);
        grid.track = 1;
        grid.bars = 4;
        grid.viewStart = 0;
        grid.viewBeats = 16;
        grid.lowestPitch = 52;
    }
    // Asks the grid for its geometry on each call, so the same beat gives another pixel once a
    // test has changed the view. A point that must stay put on the screen has to be stored before
    // the change.
    float xOf (double beat) const { return grid.rows().xOf (beat); }
    // Half of a 16 px row is added to hit the middle of the row, where rounding cannot tip the
    // point into a neighbour.
    float yOf (int pitch) const { return grid.rows().rowTop (pitch) + 8.0f; }
    juce::Point<float> at (double beat, int pitch) const { return { xOf (beat), yOf (pitch) }; }
    // The handlers are called directly, without JUCE's mouse dispatch. The grid therefore needs no
    // window, and a drag may use points far outside its bounds.
    void press (juce::Point<float> p, juce::ModifierKeys mods = {}) { grid.mouseDown (mouseAt (grid, p, mods)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {}) { grid.mouseDrag (mouseAt (grid, p, mods)); }
    void release (juce::Point<float> p, juce::ModifierKeys mods = {}) { grid.mouseUp (mouseAt (grid, p, mods)); }
    // No drag comes between the press and the release, so the grid sees a click without motion.
    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }
    // Calls keyPressed directly, so the grid needs no keyboard focus. No physical key goes down
    // either, which the tests of held keys rely on when they call keyStateChanged.
    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
    {
        return grid.keyPressed (juce::KeyPress (code, mods, text));
    }
    NoteGrid grid;
};

/** The pitches of the context's track notes, oldest first. */
std::vector<int> pitchesPlayed (const juce::StringArray& args)
{
    // A recorded call reads like "1, 57, 0.85, 0.6": track, pitch, velocity and seconds. The
    // second token is " 57", whose leading space is trimmed before it is read as a number.
    std::vector<int> pitches;
    for (const auto& a : args)
        pitches.push_back (juce::StringArray::fromTokens (a, ",", "")[1].trim().getIntValue());
    return pitches;
}

const auto shift = juce::ModifierKeys::shiftModifier;
const auto option = juce::ModifierKeys::altModifier;

TEST_F (PageTest, AClickAddsAnInKeyNoteOfTheLastDrawnLengthAndADragDrawsItOut)
{
    Roll r (context, theme);
    auto& grid = r.grid;

    // Beat 1.1 lies in the step from 1.0 to 1.25, and pitch 61 is not in C major, so both the
    // start and the pitch have to be corrected.
    r.press (r.at (1.1, 61)); // the C# row
    ASSERT_EQ (grid.notes.size(), 1u);
    EXPECT_EQ (grid.notes[0], note (1.0, 0.5, 62, 0.85f)) << "snapped down, a D, half a beat";
    EXPECT_EQ (grid.dragMode(), NoteGrid::Drag::draw);
    EXPECT_EQ (grid.selected, (std::set<size_t>{ 0 }));
    EXPECT_TRUE (grid.dirty);
    EXPECT_EQ (grid.undo.size(), 1u);
    EXPECT_EQ (pitchesPlayed (argsOf ("trackNote")), (std::vector<int>{ 62 })) << "heard as it lands";
    // The new length is the 2 beats from the note's start at 1.0 to the pointer at 3.0, plus one
    // quarter-beat step: 2.25. The pointer stays on the C# row, which leaves the D alone.
    r.dragTo (r.at (3.0, 61));
    r.release (r.at (3.0, 61));
    EXPECT_DOUBLE_EQ (grid.notes[0].length, 2.25) << "two steps dragged plus the first";
    EXPECT_DOUBLE_EQ (grid.newLength, 2.25);
    EXPECT_EQ (grid.dragMode(), NoteGrid::Drag::none);

    r.click (r.at (8.0, 64));
    EXPECT_EQ (grid.notes.back(), note (8.0, 2.25, 64, 0.85f)) << "the next note takes the length last drawn";
    // Beat 15.9 snaps down to 15.75. The remembered length of 2.25 would end at beat 18, so it is
    // cut to the 0.25 left before beat 16.
    r.click (r.at (15.9, 60));
    EXPECT_EQ (grid.notes.back(), note (15.75, 0.25, 60, 0.85f)) << "the last step's note ends with the song";
    // One step for the drawn-out note, whose press and drag count together, and one for each of
    // the two clicks.
    EXPECT_EQ (grid.undo.size(), 3u);

    // "any note" adds the row's own pitch
    grid.inKeyButton.triggerClick();
    // triggerClick only posts a message, so the button's handler has not run until the message
    // loop has been pumped.
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_FALSE (grid.inKey);
    EXPECT_EQ (grid.inKeyButton.getButtonText(), "any note");
    r.click (r.at (4.0, 61));
    EXPECT_EQ (grid.notes.back().pitch, 61);

    // past the song's end, in the key column and below the note area nothing is added
    grid.viewStart = 8;
    // The view now spans beats 8 to 24, so beat 20 is a real place on the screen, but it lies
    // beyond the song's 16 beats.
    r.click (r.at (20.0, 60));
    r.click ({ 500.0f, 390.0f });
    EXPECT_EQ (grid.notes.size(), 4u);
    // With x at 30 the point is left of the beats, in the column of piano keys, where a press
    // sounds the row's pitch and leaves the notes as they are.
    r.click ({ 30.0f, r.yOf (57) });
    EXPECT_TRUE (argsOf ("trackNote").contains ("1, 57, 0.85, 0.6")) << "a key of the column is played";
    EXPECT_EQ (grid.notes.size(), 4u);
}

TEST_F (PageTest, ADraggedNoteMovesInWholeStepsStaysInTheKeyAndInTheSong)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (2.0, 1.0, 64), note (6.0, 1.0, 61) };

    // Beat 2.3 is well inside the note from 2 to 3. Nearer to its end the press would start a
    // stretch instead, as the test of note ends shows.
    r.press (r.at (2.3, 64));
    EXPECT_EQ (grid.dragMode(), NoteGrid::Drag::move);
    r.dragTo (r.at (2.3, 64) + juce::Point<float> (1.0f, 1.0f));
    EXPECT_FALSE (grid.moved) << "within 2 px nothing moves";
    // Pitches are worked out from the note's pitch at the press, not from the last drag event. One
    // row up from 64 is 65, and two rows up is 66, which is outside the key and becomes 67.
    r.dragTo (r.at (2.3, 65));
    EXPECT_EQ (grid.notes[0].pitch, 65) << "E up lands on F";
    r.dragTo (r.at (2.3, 66));
    EXPECT_EQ (grid.notes[0].pitch, 67) << "F up skips F# to G";
    // The distance counts from the press at 2.3: 3.35 - 2.3 is 1.05 beats, or 4.2 steps, which
    // gives 4 steps and a start of 2.0 + 1.0.
    r.dragTo (r.at (3.35, 64));
    EXPECT_EQ (grid.notes[0].pitch, 64) << "back on its row: its own pitch";
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 3.0) << "1.05 beats is 4 steps";
    // Far off the top left both values stop at their limits. Pitch 127 is a G and so already in C
    // major, as is the C at pitch 0 that the next drag reaches.
    r.dragTo ({ 0.0f, -4000.0f });
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 0.0);
    EXPECT_EQ (grid.notes[0].pitch, 127);
    r.dragTo ({ 5000.0f, 5000.0f });
    // The start is held one step before beat 16, whatever the note's length, so the note still
    // begins inside the song.
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 15.75);
    EXPECT_EQ (grid.notes[0].pitch, 0);
    r.release ({ 5000.0f, 5000.0f });
    EXPECT_EQ (grid.undo.size(), 1u) << "one drag, one undo step";
    EXPECT_EQ (grid.notes[1], note (6.0, 1.0, 61)) << "an unselected note stays";
    // The first 64 comes from the press. The drag within 2 px and the release add nothing, since
    // neither changes the pitch.
    const auto heard = pitchesPlayed (argsOf ("trackNote"));
    EXPECT_EQ (heard, (std::vector<int>{ 64, 65, 67, 64, 127, 0 })) << "each new pitch heard once";

    // a sideways move of a note outside the key keeps its pitch
    r.press (r.at (6.5, 61));
    // Pitch 61 is not in C major, so a drag that ran each move through the key would shift it.
    // Only a change of row may do that.
    r.dragTo (r.at (8.5, 61));
    r.release (r.at (8.5, 61));
    EXPECT_EQ (grid.notes[1], note (8.0, 1.0, 61));
}

TEST_F (PageTest, APlainClickPicksOneOfSeveralAndDraggingAnyMovesThemAll)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (0.0, 1.0, 60), note (2.0, 1.0, 62), note (4.0, 1.0, 64), note (12.0, 1.0, 60) };

    // Shift on empty space: a lasso over the first three
    r.press (r.at (0.5, 66), shift);
    EXPECT_EQ (grid.dragMode(), NoteGrid::Drag::lasso);
    // The lasso spans beats 0.5 to 4.5 and pitches 59 to 66. The first note starts before its left
    // edge and the third ends after its right edge, so being touched is enough to be picked.
    r.dragTo (r.at (4.5, 59));
    EXPECT_EQ (grid.lassoPos, r.at (4.5, 59));
    r.release (r.at (4.5, 59));
    EXPECT_EQ (grid.selected, (std::set<size_t>{ 0, 1, 2 }));
    // A selection is not an edit, so it must leave no undo step.
    EXPECT_TRUE (grid.undo.empty());

    // dragging one of them moves all three
    r.press (r.at (2.5, 62));
    // The press falls on a note that is already selected and must keep the whole selection, or
    // only that one note would follow the drag.
    r.dragTo (r.at (3.5, 62));
    r.release (r.at (3.5, 62));
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (grid.notes[1].start, 3.0);
    EXPECT_DOUBLE_EQ (grid.notes[2].start, 5.0);
    EXPECT_DOUBLE_EQ (grid.notes[3].start, 12.0);
    // The three notes moved together, so one undo has to bring all of them back.
    EXPECT_EQ (grid.undo.size(), 1u);

    // a plain click on one of them leaves it alone selected and no undo step
    r.click (r.at (3.5, 62));
    // The second note now lies from 3 to 4. A press cannot yet tell a click from a drag of the
    // group, so the selection can shrink to one note only at a release without motion.
    EXPECT_EQ (grid.selected, (std::set<size_t>{ 1 }));
    EXPECT_EQ (grid.undo.size(), 1u);
    // Shift adds and takes away
    r.click (r.at (12.5, 60), shift);
    EXPECT_EQ (grid.selected, (std::set<size_t>{ 1, 3 }));
    r.click (r.at (3.5, 62), shift);
    EXPECT_EQ (grid.selected, (std::set<size_t>{ 3 }));
    // an empty lasso picks nothing
    r.click (r.at (8.0, 66), shift);
    // A Shift click on empty space is a lasso of no size. It replaces the selection, which still
    // held note 3, with nothing.
    EXPECT_TRUE (grid.selected.empty());
}

TEST_F (PageTest, ANoteEndStretchesWithinHalfAStepAndTheSongsEnd)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (12.0, 1.0, 60) };
    // Beat 12.95 is 0.05 before the note's end at 13, close enough for the press to take hold of
    // the end instead of the whole note.
    const auto end = r.at (12.95, 60);
    r.press (end);
    EXPECT_EQ (grid.dragMode(), NoteGrid::Drag::stretch);
    // Beat 40 is far right of the view, but xOf extends the scale beyond it. The length stops at
    // 16 - 12 = 4 beats.
    r.dragTo (r.at (40.0, 60));
    EXPECT_DOUBLE_EQ (grid.notes[0].length, 4.0) << "held to the song's end";
    // The pointer is now 12 beats before the note's start. The length stops at 0.125, half of the
    // 0.25 step, and the start does not give way.
    r.dragTo (r.at (0.0, 60));
    EXPECT_DOUBLE_EQ (grid.notes[0].length, 0.125) << "half a step at least";
    // Having been held at both limits leaves no trace: the end simply follows the pointer to 13.5,
    // which is 1.5 beats after the start.
    r.dragTo (r.at (13.5, 60));
    r.release (r.at (13.5, 60));
    EXPECT_DOUBLE_EQ (grid.notes[0].length, 1.5);
    // A stretch sets the length of the next new note, just as drawing one does.
    EXPECT_DOUBLE_EQ (grid.newLength, 1.5);
    EXPECT_EQ (grid.notes[0].pitch, 60);
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 12.0);
}

TEST_F (PageTest, OptionSlidesTheMenuErasesOrSlidesOnlyANoteStillThereAndADoubleClickErases)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (0.0, 1.0, 60), note (2.0, 1.0, 62), note (4.0, 1.0, 64) };

    r.click (r.at (2.5, 62), option);
    EXPECT_TRUE (grid.notes[1].slide);
    EXPECT_EQ (grid.undo.size(), 1u);
    EXPECT_TRUE (grid.dirty);

    const auto itemsOf = [&] (size_t index)
    {
        // The menu is built but not shown. It is kept in a variable because the iterator walks the
        // menu it was given, which must live as long as the loop.
        const auto menu = grid.noteMenu (index);
        std::vector<juce::String> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem().text);
        return items;
    };
    EXPECT_EQ (itemsOf (1), (std::vector<juce::String>{ "Erase this note", "No slide into this note" }));
    EXPECT_EQ (itemsOf (0), (std::vector<juce::String>{ "Erase this note", "Slide into this note (808 glide)" }));

    // Selects two notes that the menu's answer should not care about: it acts on the index it was
    // made for and then clears the selection.
    grid.selected = { 0, 2 };
    // noteMenuAnswer returns the function that receives the menu's result. Result 1 erases, 2
    // switches the slide, and 0 is what JUCE reports for a menu closed without a choice.
    grid.noteMenuAnswer (0) (2);
    EXPECT_TRUE (grid.notes[0].slide);
    EXPECT_TRUE (grid.selected.empty());
    grid.noteMenuAnswer (0) (0); // dismissed
    grid.noteMenuAnswer (7) (1); // a note that has gone
    EXPECT_EQ (grid.notes.size(), 3u);
    // The Option click and the menu's slide made these two steps. The dismissed menu and the index
    // without a note made none.
    EXPECT_EQ (grid.undo.size(), 2u);
    grid.noteMenuAnswer (2) (1);
    EXPECT_EQ (grid.notes.size(), 2u);
    {
        // Held by pointer so that the grid can be deleted while its answer function is still
        // around. No expectation follows the call, since the point is that it must not touch the
        // deleted grid.
        auto gone = std::make_unique<NoteGrid> (context, theme);
        auto answer = gone->noteMenuAnswer (0);
        gone.reset();
        answer (1); // the grid went while its menu was open
    }

    // Calls the double-click handler alone, without the presses that JUCE would deliver before it,
    // so no click adds a note or changes the selection first.
    grid.mouseDoubleClick (mouseAt (grid, r.at (0.5, 60)));
    ASSERT_EQ (grid.notes.size(), 1u);
    EXPECT_EQ (grid.notes[0].pitch, 62);
    grid.mouseDoubleClick (mouseAt (grid, r.at (8.0, 60))); // empty space
    EXPECT_EQ (grid.notes.size(), 1u);
    // The Option click, the menu's slide, the menu's erase and the double click on a note. The
    // double click on empty space adds no fifth step.
    EXPECT_EQ (grid.undo.size(), 4u);
    grid.undoLast();
    EXPECT_EQ (grid.notes.size(), 2u);
}

TEST_F (PageTest, TheWheelChangesHowHardANoteIsZoomsScrollsTimeOrScrollsThePitchRows)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (2.0, 1.0, 60, 0.9f), note (4.0, 1.0, 60, 0.5f) };
    // Stored as a fixed pixel. It lies on the first note only while the rows have not scrolled, so
    // the Option steps come before the plain ones.
    const auto on = r.at (2.5, 60);
    // Starts at 0.9, so four steps up run into the ceiling of 1.0. The thirty steps down that
    // follow run into the floor of 0.1, not 0, and the note stays audible.
    for (int i = 0; i < 4; ++i)
        grid.mouseWheelMove (mouseAt (grid, on, option), wheel (1.0f));
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 1.0f);
    for (int i = 0; i < 30; ++i)
        grid.mouseWheelMove (mouseAt (grid, on, option), wheel (-1.0f));
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 0.1f);
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 0.5f) << "only the note under the pointer";
    EXPECT_EQ (grid.undo.size(), 1u) << "quick steps share one undo copy";
    // With Option held over no note, the wheel does nothing at all; it must not fall back to
    // scrolling.
    grid.mouseWheelMove (mouseAt (grid, r.at (8.0, 60), option), wheel (1.0f)); // empty space
    EXPECT_EQ (grid.lowestPitch, 52);
    EXPECT_DOUBLE_EQ (grid.viewStart, 0.0);

    grid.mouseWheelMove (mouseAt (grid, on), wheel (1.0f));
    EXPECT_EQ (grid.lowestPitch, 58) << "wheel up shows higher pitches, 6 rows a step";
    // A smooth wheel sends small fractions. This one is too little for a whole row, so the rows
    // stay and the remainder is kept in wheelRest instead of being lost.
    grid.mouseWheelMove (mouseAt (grid, on), wheel (-0.1f, 0.0f, true));
    EXPECT_EQ (grid.lowestPitch, 58);
    EXPECT_NEAR (grid.wheelRest, -0.5, 1e-6);
    // Forty steps of 6 rows are 240 rows, far more than the 58 below the view, so the lowest row
    // stops at pitch 0.
    for (int i = 0; i < 40; ++i)
        grid.mouseWheelMove (mouseAt (grid, on), wheel (-1.0f));
    EXPECT_EQ (grid.lowestPitch, 0);

    // A view of 8 beats starting at 4 leaves room to scroll either way in the 16 beats. The full
    // view used so far could not move.
    grid.viewStart = 4;
    grid.viewBeats = 8;
    // Half a wheel step up moves the view 1 beat earlier, an eighth of its 8 beats.
    grid.mouseWheelMove (mouseAt (grid, on, shift), wheel (0.5f));
    EXPECT_DOUBLE_EQ (grid.viewStart, 3.0) << "Shift scrolls time";
    // The sideways delta is larger than the vertical one, so it decides the direction, and the
    // rows stay where they are.
    grid.mouseWheelMove (mouseAt (grid, on), wheel (0.1f, -0.5f));
    EXPECT_DOUBLE_EQ (grid.viewStart, 4.0) << "so does a mostly sideways wheel";
    EXPECT_EQ (grid.lowestPitch, 0);
    grid.mouseMagnify (mouseAt (grid, on), 2.0f);
    EXPECT_DOUBLE_EQ (grid.viewBeats, 4.0) << "a pinch zooms";
}

TEST_F (PageTest, KeysMoveAndEraseTheSelectionAndPlayThePianoFromTheOctaveChosen)
{
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.notes = { note (2.0, 1.0, 64), note (4.0, 1.0, 60) };

    // without a selection the arrows and the erasing keys are not the grid's
    for (int code : { juce::KeyPress::leftKey, juce::KeyPress::upKey, juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey })
        EXPECT_FALSE (r.key (code));
    EXPECT_TRUE (grid.undo.empty());

    // Only the first note is selected; arrow keys work on the selection and need no mouse
    // position.
    grid.selected = { 0 };
    EXPECT_TRUE (r.key (juce::KeyPress::upKey));
    EXPECT_EQ (grid.notes[0].pitch, 65) << "E up is F";
    EXPECT_TRUE (r.key (juce::KeyPress::upKey));
    EXPECT_EQ (grid.notes[0].pitch, 67) << "F up is G";
    EXPECT_TRUE (r.key (juce::KeyPress::upKey, shift));
    EXPECT_EQ (grid.notes[0].pitch, 79) << "Shift: an octave";
    // The synchronous notification runs the button's handler inside this call, so no messages need
    // pumping before the next key.
    grid.inKeyButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (r.key (juce::KeyPress::downKey));
    EXPECT_EQ (grid.notes[0].pitch, 78) << "any note: one semitone";
    // Left takes the start from 2.0 to 1.75, and the two moves right bring it to 2.25. Shift
    // therefore does not widen a sideways step as it widens a step in pitch.
    EXPECT_TRUE (r.key (juce::KeyPress::leftKey));
    EXPECT_TRUE (r.key (juce::KeyPress::rightKey, shift));
    EXPECT_TRUE (r.key (juce::KeyPress::rightKey));
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 2.25);
    // Each of the seven accepted keys is its own undo step, unlike the many events of one mouse
    // drag.
    EXPECT_EQ (grid.undo.size(), 7u);
    // The last three 78s come from the sideways moves, which sound the note although its pitch has
    // not changed.
    EXPECT_EQ (pitchesPlayed (argsOf ("trackNote")), (std::vector<int>{ 65, 67, 79, 78, 78, 78, 78 })) << "one selected note is heard";

    EXPECT_TRUE (r.key ('z', juce::ModifierKeys::commandModifier, 'z'));
    EXPECT_DOUBLE_EQ (grid.notes[0].start, 2.0) << "Cmd+Z undoes";
    EXPECT_FALSE (r.key (juce::KeyPress::backspaceKey, shift)) << "erasing takes no modifier";
    // Letters with Ctrl or Option are left for others to handle, so that shortcuts do not play the
    // piano.
    EXPECT_FALSE (r.key ('a', juce::ModifierKeys::ctrlModifier, 'a'));
    EXPECT_FALSE (r.key ('a', option, 'a'));
    grid.selected = { 0, 1, 5 };
    EXPECT_TRUE (r.key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (grid.notes.empty()) << "the stale index is skipped";
    EXPECT_TRUE (grid.selected.empty());

    // the piano: x first starts from the default octave (4), not from -1
    const int before = argsOf ("trackNote").size();
    // Cuts off what was recorded before the piano part. It reads the record afresh on each call,
    // so it also covers notes played after this line.
    const auto played = [&] { return juce::StringArray (argsOf ("trackNote").begin() + before, argsOf ("trackNote").size() - before); };
    EXPECT_TRUE (r.key ('x', {}, 'x'));
    EXPECT_EQ (grid.octave, 5);
    EXPECT_EQ (played(), juce::StringArray ({ "1, 72, 0.6, 0.25" }));
    // Two of these four presses reach octave 7 and the other two are held there. All four still
    // sound a preview, which matters for the count below.
    for (int i = 0; i < 4; ++i)
        r.key ('x', {}, 'x');
    EXPECT_EQ (grid.octave, 7);
    EXPECT_TRUE (r.key ('A', {}, 'a'));
    EXPECT_TRUE (r.key ('A', {}, 'a')) << "the key's repeat is consumed";
    EXPECT_TRUE (r.key (';', shift, ';'));
    EXPECT_FALSE (r.key ('Q', {}, 'q'));
    // One preview for the first x, four for the next ones, then A and the semicolon: 7. The
    // repeated A adds nothing, as its key is already held.
    ASSERT_EQ (played().size(), 7);
    // The A key gives 12 * (octave + 1), so 96 in octave 7. The semicolon lies 16 semitones above
    // it at 112, and Shift raises its velocity to 1.
    EXPECT_EQ (played()[5], "1, 96, 0.85, 8");
    EXPECT_EQ (played()[6], "1, 112, 1, 8");
    // Held notes are filed under the key code, 'A', and not under the typed text, 'a'. The pitch
    // is stored too, so a release can end the note that was actually started.
    EXPECT_EQ (grid.heldKeys, (std::map<int, int>{ { 'A', 96 }, { ';', 112 } }));
    // The grid checks which keys are really down. None is in a test, so this one call releases
    // both held notes.
    grid.keyStateChanged (false);
    EXPECT_TRUE (grid.heldKeys.empty());
    // The map is ordered by key code, and ';' (59) comes before 'A' (65), so 112 ends first
    // although it was played last.
    EXPECT_EQ (argsOf ("endTrackNote"), juce::StringArray ({ "1, 112", "1, 96" }));
    // Seven presses bring octave 7 down to 0, and the last two are held there. In octave 0 the A
    // key plays 12.
    for (int i = 0; i < 9; ++i)
        r.key ('z', {}, 'z');
    EXPECT_EQ (grid.octave, 0);
    r.key ('A', {}, 'a');
    EXPECT_EQ (played()[played().size() - 1], "1, 12, 0.85, 8");

    // an 808 part's first piano key plays 36
    Roll bass (context, theme);
    // This second grid has its own held keys, so the A still held in the first one is not taken
    // for a repeat. Its unset octave starts at 2 for an 808: 12 * (2 + 1) = 36.
    bass.grid.is808 = true;
    bass.key ('A', {}, 'a');
    EXPECT_EQ (played()[played().size() - 1], "1, 36, 0.85, 8");
}

TEST_F (PageTest, AHeldPianoKeySoundsTheTrackAndItsReleaseEndsIt)
{
    // Blocks of 480 samples at 48 kHz last 10 ms, so each loop of 20 blocks below covers 200 ms.
    host.prepare (48000.0, 480);
    // Two seconds of a constant 0.5 give a steady peak in each block. The test hears only 0.4 s of
    // them, so silence after the release cannot come from the sample running out.
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 96000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (sample->getWritePointer (c), 0.5f, 96000);
    p.pads.drums().setSamples ({ { 60, sample } }); // the track's sample, as loadTrackSound pitches it
    // Puts the processor behind the grid's callbacks, where the other tests only read the recorded
    // arguments. Both have to be connected, or the key would start a note that nothing ends.
    context.onTrackNote = [this] (int track, int pitch, float velocity, double seconds)
    { p.pads.trackNote (track, pitch, velocity, seconds); };
    context.onEndTrackNote = [this] (int track, int pitch) { p.sounds.endTrackNote (track, pitch); };

    Roll r (context, theme);
    EXPECT_TRUE (r.key ('A', {}, 'a'));
    float held = 0.0f;
    // Keeps only the last block's peak, which is taken when the note's onset is well past.
    for (int i = 0; i < 20; ++i)
        held = host.process (480).peakLeft;
    EXPECT_GT (held, 0.2f) << "'a' plays 60 on the track's sound";
    r.grid.keyStateChanged (false); // no key is down in a test
    // Starts at a value that fails the check, so the result must come from a processed block.
    float after = 1.0f;
    for (int i = 0; i < 20; ++i)
        after = host.process (480).peakLeft;
    EXPECT_LT (after, 0.001f) << "released, long before its 8 s";
}

TEST_F (PageTest, TheRollPaintsRowsKeysNotesOutsideTheKeyInOrangeAndItsHint)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    Roll r (context, theme);
    auto& grid = r.grid;
    grid.setLookAndFeel (&look);
    // Only pitch 61 is outside C major. All three have full velocity.
    grid.notes = { note (1.0, 2.0, 61, 1.0f), note (4.0, 2.0, 62, 1.0f), note (8.0, 1.0, 64, 1.0f) };
    grid.notes[2].slide = true;

    auto d = svtest::drawComponent (grid);
    const auto centre = [&] (double beat, int pitch) { return r.at (beat, pitch).toInt(); };
    // Both points are 0.6 beats into their notes and in the middle of the row, away from the
    // notes' edges.
    const auto orange = centre (1.6, 61), inKey = centre (4.6, 62);
    EXPECT_TRUE (svtest::near (d.at (orange.x, orange.y), juce::Colour (0xfff2a33a), 3))
        << d.at (orange.x, orange.y).toDisplayString (true);
    EXPECT_TRUE (svtest::near (d.at (inKey.x, inKey.y), theme->accent, 3)) << d.at (inKey.x, inKey.y).toDisplayString (true);
    const int cRow = (int) r.yOf (60);
    EXPECT_TRUE (svtest::near (d.at (40, cRow), juce::Colour (0xffd9d9de), 2)) << "a C key is light";
    EXPECT_TRUE (svtest::near (d.at (40, (int) r.yOf (61)), juce::Colour (0xff1c1c22), 2)) << "C# is dark";
    EXPECT_TRUE (svtest::near (d.at (11, cRow), theme->accent, 2)) << "the scale's stripe";
    // Pitch 60 is named C3 here, while the piano keys reach the same pitch in the octave numbered
    // 4.
    EXPECT_NE (d.find ("C3"), nullptr) << "the C key is named";
    EXPECT_NE (d.find ("C#3"), nullptr) << "a wide note shows its name";
    EXPECT_NE (d.find ("1NOTEISOUTSIDETHEKEY(ORANGE):DRAGTHEMUPORDOWNTOFIX"), nullptr);
    // the slide line crosses the gap between the note before (ending at beat 6) and the slid note
    const auto gap = r.at (7.0, 63).toInt();
    // The note at pitch 62 ends at beat 6 and the slid note at pitch 64 starts at beat 8. Halfway
    // between them is beat 7 at pitch 63, so a straight line has to pass there.
    const auto line = d.at (gap.x, gap.y);
    EXPECT_GT (line.getBrightness(), 0.5f) << line.toDisplayString (true);

    const juce::Point<int> edge ((int) r.xOf (5.0), (int) r.grid.rows().rowTop (62) + 1); // the top edge of the note at beat 4
    const auto unselected = d.at (edge.x, edge.y);
    // Without the note at 61 there is nothing outside the key, and the hint changes to the usual
    // help. The indices move down by one, so index 0 now names the note at beat 4 that the edge
    // was measured on.
    grid.notes.erase (grid.notes.begin());
    grid.selected = { 0 };
    d = svtest::drawComponent (grid);
    EXPECT_TRUE (std::any_of (d.runs.begin(), d.runs.end(), [] (const auto& run) { return run.text.startsWith ("CLICK:ADD|DRAG:MOVE"); }));
    // Compares the same pixel before and after instead of naming a colour, since the outline is
    // drawn over the note's own.
    EXPECT_GT (d.at (edge.x, edge.y).getGreen(), unselected.getGreen() + 60) << "a selected note's white outline";
    grid.dirty = true;
    d = svtest::drawComponent (grid);
    EXPECT_NE (d.find ("RECORDINGYOURCHANGES..."), nullptr);
    // A LookAndFeel must not be destroyed while a component still uses it, so the grid lets go of
    // it first.
    grid.setLookAndFeel (nullptr);
}

TEST_F (PageTest, TheDockOpensAMelodicPartInTheRollCentredAndCommitsItsNotesOnlyOutsideADrag)
{
    // The intro takes bars 0 and 1 and the verse bars 2 to 5, which is where the roll's 6 bars
    // come from.
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("dock-notes"),
                                     { { "Keys", 1, false, sv::song::PartKind::lead },
                                       { "808", 2, false, sv::song::PartKind::bass },
                                       { "vocal (lead)", 2, false, sv::song::PartKind::lead } },
                                     { { "intro", 0, 2, 0.3f }, { "verse 1", 2, 4, 0.5f } });
    s.song.parts[0].notes = { note (9.0, 1.0, 50), note (10.0, 1.0, 70) };
    s.song.parts[2].notes = { note (0.0, 1.0, 60) };
    s.song.key = 9;
    s.song.minor = true;
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    // The band loses 62 px above and 32 below: 494 - 94 = 400. That is the height of the Roll used
    // above, so the same 17 rows fit.
    dock.setSize (1000, 494); // the roll's band 400 high under the header

    dock.select (2);
    EXPECT_FALSE (dock.notesShown) << "a vocal is not edited here";
    EXPECT_FALSE (dock.noteGrid.isVisible());
    dock.select (1);
    EXPECT_FALSE (dock.notesShown) << "an 808 part without notes";
    dock.select (0);
    auto& roll = dock.noteGrid;
    ASSERT_TRUE (dock.notesShown);
    ASSERT_TRUE (roll.isVisible());
    EXPECT_EQ (roll.track, 0);
    EXPECT_EQ (roll.partName, "Keys");
    EXPECT_EQ (roll.bars, 6);
    EXPECT_EQ (roll.songKey, 9);
    EXPECT_TRUE (roll.minor);
    EXPECT_FALSE (roll.is808);
    EXPECT_EQ (roll.notes, s.song.parts[0].notes);
    // (50 + 70) / 2 is 60, less 17 / 2 = 8 rows, gives 52.
    EXPECT_EQ (roll.lowestPitch, 52) << "the middle of 50 and 70, less half of 17 rows";
    // The first note starts at 9, in the bar that runs from beat 8 to 12.
    EXPECT_DOUBLE_EQ (roll.viewStart, 8.0);
    // The vocal and the empty 808 opened before it loaded no sound, as neither is shown in the
    // roll.
    EXPECT_EQ (argsOf ("loadTrackSound"), juce::StringArray ({ "0" }));

    // A note that starts before the song and is far too short, to see how it is put right on its
    // way out.
    roll.notes.push_back (note (-0.5, 0.01, 69));
    roll.dirty = true;
    roll.lastEdit = juce::Time::getMillisecondCounter();
    roll.drag = GridFrame::Drag::content;
    const auto& status = context.status();
    // The time is handed to refresh, so the quiet spell can be passed without waiting for it.
    dock.refresh ({ status, roll.lastEdit + 400 });
    EXPECT_TRUE (roll.dirty) << "never mid-drag";
    roll.drag = GridFrame::Drag::none;
    dock.refresh ({ status, roll.lastEdit + 300 });
    EXPECT_TRUE (roll.dirty) << "only after a quiet spell";
    dock.refresh ({ status, roll.lastEdit + 400 });
    EXPECT_FALSE (roll.dirty);
    EXPECT_TRUE (roll.committing);
    EXPECT_EQ (argsOf ("setNotes"), juce::StringArray ({ "0, 3" }));
    EXPECT_EQ (roll.notes.back(), note (-0.5, 0.01, 69)) << "the roll's own notes are left as they are";
    // The notes are written by a job on another thread, so the test polls the song instead of
    // reading it once.
    for (int i = 0; i < 3000 && p.song.partView (0).notes.size() != 3; ++i) // up to 30 s on a loaded machine
        juce::Thread::sleep (10);
    const auto sent = p.song.partView (0).notes;
    ASSERT_EQ (sent.size(), 3u);
    // The start of -0.5 was raised to 0 and the length of 0.01 to 0.05 in what was sent, while the
    // roll kept its own values.
    EXPECT_NE (std::find (sent.begin(), sent.end(), note (0.0, 0.05, 69)), sent.end()) << "started in the song and a hair long";

    // every note erased in the roll: the part stays in it, where the erase can be undone
    roll.pushUndo();
    roll.notes.clear();
    roll.committing = false;
    dock.refresh ({ status, roll.lastEdit + 400 }); // the job's new version reopens the track
    roll.dirty = true;
    dock.refresh ({ status, juce::Time::getMillisecondCounter() + 400 });
    for (int i = 0; i < 500 && !p.song.partView (0).notes.empty(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (p.song.partView (0).notes.empty());
    // Selecting the open track again keeps its roll. After a visit to another track the same call
    // chooses afresh from the part, which now has neither notes nor the MIDI flag.
    dock.select (0);
    EXPECT_TRUE (dock.notesShown);
    EXPECT_TRUE (roll.isVisible());
    EXPECT_EQ (roll.undo.size(), 1u);
    dock.select (2);
    dock.select (0);
    EXPECT_FALSE (dock.notesShown) << "opened afresh, a part without notes is not the roll's";
}
} // namespace
