// Draw & sing's editing on the page over the processor's song job, by synthetic mouse events and
// keys: drawing, moving and stretching, Option copies, the pick rectangle, the handles, the marker,
// the wheel and the pinch, the keys, and the undo history the tick records, kept per section.

#include "ui/pages/PageFixture.h"

#include "ui/look/LookTestSupport.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

namespace
{
using Mods = juce::ModifierKeys;
// These go through event(), which adds the left button to whatever it is given: plain therefore
// becomes an ordinary left press, and right carries both button flags. key() passes them on
// unchanged.
const Mods plain, shift (Mods::shiftModifier), alt (Mods::altModifier), ctrl (Mods::ctrlModifier), right (Mods::rightButtonModifier);

// Events go straight to the page's handlers and a tick is a direct call to refresh, so each test
// decides where the ticks fall between its edits. The tests also read and set the page's own
// fields, mostly to place notes without drawing them.
class DrawSingEditPage : public svtest::PageTest
{
protected:
    std::unique_ptr<DrawSing> page;
    // The point of the last press. Every later event reports it as its mouse-down position, so the
    // page measures a drag from here and not from the previous drag.
    juce::Point<float> downAt;
    // The clock tickOn() hands to refresh, moved on by 1000 before each call so that no two of its
    // ticks share a time.
    juce::uint32 now = 100000;

    /** The chorus (bars 5 to 8, 16 beats at 120 BPM) at 1060 by 638 showing 32 beats: a beat is
        20 px from x 62, and pitch p's row starts at y 70 + (79 - p) × 16. */
    void SetUp() override
    {
        // The base goes first, because the steps below use members this class inherits from it.
        PageTest::SetUp();
        auto folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing edit");
        // Cleared before the song opens, so that nothing an earlier test or run saved here can
        // turn up in the page.
        folder.getChildFile ("voice").deleteRecursively();
        openSong ("drawsing edit");
        // Reads the processor at each call, so it follows the song that is open at that moment,
        // and gives an empty File when none is.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1060, 638);
        page->refresh (tick());
        // Set after the refresh, so the width holds whatever the refresh did to the view. 32 beats
        // at 20 px fill 640 px, twice the 16-beat section, which leaves room to press past the
        // section's end.
        page->viewBeats = 32.0;
    }

    // Holds only while 32 beats are shown from beat 0; beat 3.3 is x 128. A test that zooms has to
    // work out its own x.
    static float xOf (double beat) { return 62.0f + (float) beat * 20.0f; }
    // The added 8 aims at the middle of the 16 px row: pitch 75 gives y 142. Holds only while
    // topPitch is 79.
    static float yOf (int pitch) { return 70.0f + (float) (79 - pitch) * 16.0f + 8.0f; }

    // Fills in just these four fields and leaves the rest at the type's defaults. The id must be
    // unique within a test, since picked refers to notes by id.
    static DrawSing::Note note (double start, int pitch, int id, double length = 2.0)
    {
        DrawSing::Note n;
        n.start = start;
        n.length = length;
        n.pitch = pitch;
        n.id = id;
        return n;
    }

    juce::MouseEvent event (juce::Point<float> at, Mods mods, int clicks)
    {
        // The last argument marks the mouse as dragged only when the point differs from the press,
        // so a press and a release made by these helpers both count as not moved.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods.withFlags (Mods::leftButtonModifier), 1.0f, 0,
                                 0, 0, 0, page.get(), page.get(), juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(),
                                 clicks, at != downAt);
    }
    // downAt is stored before the event is built, so the press reports itself as its own
    // mouse-down position.
    void press (float x, float y, Mods mods = plain, int clicks = 1)
    {
        downAt = { x, y };
        page->mouseDown (event (downAt, mods, clicks));
    }
    void drag (float x, float y, Mods mods = plain) { page->mouseDrag (event ({ x, y }, mods, 1)); }
    // Sent at the press point, not where the last drag ended. What a test finds after a release
    // therefore comes from the state the last mouseDrag left, not from the release position.
    void release (Mods mods = plain) { page->mouseUp (event (downAt, mods, 1)); }
    void click (float x, float y, Mods mods = plain, int clicks = 1)
    {
        press (x, y, mods, clicks);
        release (mods);
    }
    // Returns what the page answers: true when it used the key, false when the key is left for
    // others.
    bool key (int code, Mods mods = plain, juce::juce_wchar text = 0) { return page->keyPressed (juce::KeyPress (code, mods, text)); }
    void tickOn()
    {
        now += 1000;
        page->refresh ({ context.status(), now });
    }
    // Lists the notes in the order the vector holds them, so comparing the text checks the sorting
    // as well. Whole beats print without decimals, as in "0.5@70 3@75".
    juce::String starts() const
    {
        juce::StringArray s;
        for (const auto& n : page->notes)
            s.add (juce::String (n.start) + "@" + juce::String (n.pitch));
        return s.joinIntoString (" ");
    }
};

TEST_F (DrawSingEditPage, APressOnTheEmptyRollDrawsStretchesAndBeepsInsideTheSectionOnly)
{
    page->lyricsBox.setText ("hold me");
    // A drawn note goes to the grid line below and not to the nearest one: 3.3 becomes 3.0
    // although 3.5 is closer.
    press (xOf (3.3), yOf (75));
    ASSERT_EQ (page->notes.size(), 1u);
    EXPECT_EQ (page->notes[0].start, 3.0) << "zoomed out: on the half beat below";
    EXPECT_EQ (page->notes[0].length, 1.0);
    EXPECT_EQ (page->notes[0].pitch, 75);
    EXPECT_EQ (page->notes[0].word, "hold");
    // Mode 2 is the stretch, 1 the move and 0 no drag. Drawing goes straight into the stretch, so
    // one gesture sets both start and length.
    EXPECT_EQ (page->dragMode, 2);
    EXPECT_FALSE (page->untouched);
    EXPECT_EQ (context.beepCount, 1);
    EXPECT_EQ (context.beepPitch, 75);
    // The pointer is 3.1 beats after the note's start, which snaps to 3.0. It is also 15 rows
    // lower, which must not count in a stretch.
    drag (xOf (6.1), yOf (60));
    EXPECT_EQ (page->notes[0].length, 3.0) << "the drag stretches it on the grid, its pitch kept";
    EXPECT_EQ (page->notes[0].pitch, 75);
    release();
    EXPECT_EQ (page->dragMode, 0);

    press (xOf (0.6), yOf (70));
    release();
    EXPECT_EQ (starts(), "0.5@70 3@75") << "sorted on release";
    // selected is an index while picked holds ids. The sort moves the new note in front of the
    // older one, so selected has to be moved along with it or it would point at the wrong note.
    EXPECT_EQ (page->selected, 0) << "the new note stays current";
    EXPECT_EQ (page->notes[0].word, "me");
    EXPECT_TRUE (page->picked.empty());

    const int id = page->nextId;
    press (xOf (20.0), yOf (70)); // after the 16-beat section
    EXPECT_EQ (page->notes.size(), 2u);
    EXPECT_EQ (page->nextId, id + 1) << "the id is used up anyway";
    EXPECT_EQ (context.beepCount, 2);
    press (40.0f, yOf (70));   // the key column: handles only
    // The roll's 32 rows of 16 px start at y 70 and end at 582, so y 600 is under them. Unlike the
    // press past the section's end, this one and the one before use up no id.
    press (xOf (2.0), 600.0f); // below the roll
    EXPECT_EQ (page->notes.size(), 2u);
    EXPECT_EQ (page->nextId, id + 1);

    page->viewBeats = 8.0; // 80 px a beat
    // 640 px for 8 beats make 80 px a beat, which xOf doesn't know, so x is worked out here: 62 +
    // 264 = 326.
    press (62.0f + 3.3f * 80.0f, yOf (70));
    ASSERT_EQ (page->notes.size(), 3u);
    EXPECT_EQ (page->notes.back().start, 3.25) << "zoomed in: on the quarter beat below";
    EXPECT_EQ (page->notes.back().length, 0.5);
    EXPECT_EQ (page->notes.back().word, "la") << "the words ran out";
}

TEST_F (DrawSingEditPage, AGrabbedGroupMovesOnTheGridWithinThePitchesAndTheSection)
{
    // With 79 on top the last row is pitch 48. Lowering the view by 12 brings 36, the lowest pitch
    // a note may have, onto a row that can be pressed. yOf assumes 79, hence the local row().
    page->topPitch = 67; // rows 67 down to 36
    const auto row = [] (int pitch) { return 70.0f + (float) (67 - pitch) * 16.0f + 8.0f; };
    page->notes = { note (2.0, 38, 1), note (4.0, 45, 2), note (9.0, 50, 3) };
    // Ids, not indices: the first two notes are picked. Grabbing either one moves both.
    page->picked = { 1, 2 };
    press (xOf (2.5), row (38));
    EXPECT_EQ (page->selected, 0);
    EXPECT_EQ (page->dragMode, 1) << "far from the right edge: a move";
    EXPECT_EQ (context.beepCount, 1) << "the grabbed note is heard";

    // The pointer has moved 1.1 beats, which snaps to 1.0, and two rows.
    drag (xOf (3.6), row (40));
    EXPECT_EQ (starts(), "3@40 5@47 9@50") << "one beat on the grid and two rows up; the unpicked note stays";
    EXPECT_EQ (context.beepCount, 2);
    // Counted from the press this is 7.5 beats left and 8 rows down. The group's earliest start
    // (2) and lowest pitch (38) cut that to 2 beats and 2 rows for both notes, so the distance
    // between them is kept.
    drag (xOf (-5.0), row (30));
    EXPECT_EQ (starts(), "0@36 2@43 9@50") << "held at the section's start and at pitch 36";
    release();

    // Near the right edge the press stretches the current note alone.
    press (xOf (3.9), row (43));
    EXPECT_EQ (page->dragMode, 2);
    // The note now starts at 2 and the pointer is at 9, which makes the length 7. The first note
    // is still picked, but a stretch leaves it at 2 beats.
    drag (xOf (9.0), row (43));
    EXPECT_EQ (page->notes[1].length, 7.0);
    EXPECT_EQ (page->notes[0].length, 2.0);
    release();
}

TEST_F (DrawSingEditPage, AnOptionClickLeavesNoCopyAndAnOptionDragReportsItsCopies)
{
    page->notes = { note (1.0, 70, 1), note (4.0, 72, 2), note (8.0, 74, 3) };
    // The notes were put in directly, so the next id has to be set past theirs; otherwise the
    // copies would share ids with the originals.
    page->nextId = 4;
    ASSERT_TRUE (key ('a', Mods (Mods::commandModifier), 'a'));
    press (xOf (4.5), yOf (72), alt);
    // The three copies are made at the press, before it is known whether a drag will follow. That
    // is why the release has to take them out again when none did.
    EXPECT_EQ (page->notes.size(), 6u);
    release (alt);
    EXPECT_EQ (page->notes.size(), 3u) << "an Option-click without a drag leaves nothing";
    EXPECT_TRUE (page->picked.empty());
    EXPECT_EQ (page->selected, -1);

    // The click before cleared the pick, so everything has to be picked again for the drag to copy
    // the whole group.
    ASSERT_TRUE (key ('a', Mods (Mods::commandModifier), 'a'));
    press (xOf (4.5), yOf (72), alt);
    drag (xOf (5.5), yOf (72), alt);
    release (alt);
    EXPECT_EQ (page->status, "3 notes copied");
    // The originals stay where they were and the copies move by the one beat dragged.
    EXPECT_EQ (starts(), "1@70 2@70 4@72 5@72 8@74 9@74");
    // The copies that were taken out had used ids 4 to 6, and ids aren't handed out again, so
    // these get 7 to 9.
    EXPECT_EQ (page->picked, (std::set<int>{ 7, 8, 9 })) << "the copies, new ids";
    EXPECT_EQ (page->notes[(size_t) page->selected].id, 8) << "the copy of the grabbed note is current";
}

TEST_F (DrawSingEditPage, ThePickRectangleShiftClicksAndTheMenuAndWordEditorPresses)
{
    page->notes = { note (1.0, 75, 1), note (4.0, 74, 2), note (8.0, 70, 3) };
    press (xOf (0.5), yOf (76), shift);
    EXPECT_TRUE (page->bandActive);
    // The rectangle runs from the middle of row 76 to the middle of row 74 and over beats 0.5 to
    // 5. It covers only part of the second note, which is enough, and the third lies below and to
    // the right of it.
    drag (xOf (5.0), yOf (74), shift);
    release (shift);
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 2 }));
    EXPECT_EQ (page->selected, 1) << "the last caught note";
    EXPECT_FALSE (page->bandActive);

    const auto d = svtest::drawComponent (*page);
    // The first note is picked but isn't the current one, so its lighter colour comes from the
    // pick alone.
    EXPECT_TRUE (svtest::near (d.at ((int) xOf (1.5), (int) yOf (75)), theme->accentLight)) << "picked";
    EXPECT_TRUE (svtest::near (d.at ((int) xOf (9.0), (int) yOf (70)), theme->accent)) << "not picked";

    press (xOf (7.0), yOf (71), shift); // adds the third with Shift
    drag (xOf (9.0), yOf (70), shift);
    release (shift);
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 2, 3 }));

    click (xOf (4.5), yOf (74), shift); // Shift-click takes one out
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 3 }));
    // The note taken out was the current one. Index 2 is the note with id 3, so the current note
    // is again one that is picked.
    EXPECT_EQ (page->selected, 2) << "the last one still picked";
    EXPECT_EQ (page->dragMode, 0) << "no drag follows";

    press (xOf (0.5), yOf (60), shift); // a zero-size rectangle
    drag (xOf (0.5), yOf (60), shift);
    release (shift);
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 3 })) << "with Shift what was picked stays, nothing added";

    // The page asks for its menu and its call-out through these two hooks. Empty ones keep the
    // requests in the log while nothing opens and no choice comes back.
    page->showMenu = [] (const juce::PopupMenu&, std::function<void (int)>) {}; // no window here
    page->showCallOut = [] (std::unique_ptr<juce::Component>, juce::Rectangle<int>) {};
    click (xOf (4.5), yOf (74), right);
    // The event carries the left button too, so the page has to look for the menu press before it
    // draws; otherwise this empty spot would gain a note, which the count at the end would show.
    click (xOf (12.0), yOf (60), ctrl); // Ctrl is the menu press here
    click (xOf (8.5), yOf (70), plain, 2);
    // The number is the index of the note under the press, or -1 on the empty roll. Anything
    // logged before the first menu is cut off.
    EXPECT_EQ (page->calls.lines().joinIntoString ("|").fromFirstOccurrenceOf ("noteMenu", true, false),
               "noteMenu (1)|noteMenu (-1)|showWordEditor (2)");
    EXPECT_EQ (page->notes.size(), 3u);
}

TEST_F (DrawSingEditPage, HandleDragsChangeOnlyNotesStillAsSungAndADoubleClickZeroesEveryOne)
{
    page->notes = { note (1.0, 74, 1), note (4.0, 74, 2) };
    auto take = std::make_shared<DrawSing::Voiced>();
    // A note counts as sung when the take holds a matching one, and only the first does here. fc
    // is changed after this copy was made and the note still counts, so fc is no part of the
    // match.
    take->heardNotes = { page->notes[0] }; // the second note was drawn after the take
    page->voiced = take;
    page->notes[0].fc = 10.0f;
    page->notes[1].fc = 10.0f;
    page->picked = { 1, 2 };
    page->selected = 0;
    const auto fine = page->handleRect (1).getCentre();
    // A missing handle would give an empty rectangle whose centre is the origin, and the presses
    // below would then hit something else.
    ASSERT_FALSE (fine.isOrigin());

    page->mouseMove (event (fine, plain, 0));
    EXPECT_EQ (page->hoverHandle, 1);
    press (fine.x, fine.y);
    drag (fine.x, fine.y - 20.0f);
    // 20 px at 0.5 add 10 to the 10 the note had at the press.
    EXPECT_FLOAT_EQ (page->notes[0].fc, 20.0f) << "half a cent a pixel up";
    EXPECT_FLOAT_EQ (page->notes[1].fc, 10.0f) << "a note not as sung never changes";
    // The same 20 px at 0.1 add 2, again to the value at the press. The 20 reached by the previous
    // drag isn't built on, so pressing or letting go of Shift in mid-drag adds up no error.
    drag (fine.x, fine.y - 20.0f, shift);
    EXPECT_FLOAT_EQ (page->notes[0].fc, 12.0f) << "a fifth with Shift";
    // 500 px would add 250; the value stops at 50, the end of its range.
    drag (fine.x, fine.y - 500.0f);
    EXPECT_FLOAT_EQ (page->notes[0].fc, 50.0f);
    // Taken just before the release, so a beep made during the drag can't be mistaken for the
    // preview.
    const int beeps = context.beepCount;
    release();
    EXPECT_EQ (context.beepCount, beeps + 1) << "the release previews the note";
    EXPECT_EQ (page->dragHandle, -1);

    click (fine.x, fine.y, plain, 2);
    EXPECT_EQ (page->notes[0].fc, 0.0f);
    EXPECT_EQ (page->notes[1].fc, 0.0f) << "a double click zeroes the whole selection";
}

TEST_F (DrawSingEditPage, TheRulerSetsTheMarkerAndMovesAPlayingSong)
{
    // y 55 lies above the first row, which starts at 70. Without Shift the marker isn't snapped:
    // (128 - 62) / 20 is 3.3.
    press (xOf (3.3), 55.0f);
    EXPECT_DOUBLE_EQ (page->markerBeat, 3.3);
    EXPECT_EQ (context.calls.count ("playSongFrom"), 0) << "a stopped song stays";
    drag (xOf (30.0), 55.0f);
    EXPECT_DOUBLE_EQ (page->markerBeat, 16.0) << "held to the section";
    release();
    EXPECT_FALSE (page->markerDrag);
    EXPECT_TRUE (page->notes.empty());

    context.playhead.playing = true;
    press (xOf (3.3), 55.0f, shift);
    // Shift snaps the marker to the nearest half beat, so 3.3 goes up to 3.5, where a drawn note
    // would go down to 3.0.
    EXPECT_DOUBLE_EQ (page->markerBeat, 3.5);
    // The chorus starts at bar 5 (8 s) and beat 3.5 lies 1.75 s into it.
    EXPECT_EQ (context.calls.count ("playSongFrom"), 1);
    // The position counts samples: 9.75 s at 48000 a second is 468000.
    EXPECT_DOUBLE_EQ (context.playhead.position, (8.0 + 1.75) * 48000.0);
    release();
}

TEST_F (DrawSingEditPage, TheWheelZoomsScrollsAndStepsRowsAndThePinchZooms)
{
    const auto wheel = [this] (float dx, float dy, Mods mods, bool smooth)
    {
        juce::MouseWheelDetails w{};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isSmooth = smooth;
        page->mouseWheelMove (event ({ 300.0f, 300.0f }, mods, 0), w);
    };
    // Drops what the page logged while it was set up, so the comparison below sees only the zooms.
    page->calls.clear();
    wheel (0.0f, 0.5f, Mods (Mods::commandModifier), false);
    wheel (0.0f, -0.5f, Mods (Mods::commandModifier), false);
    page->mouseMagnify (event ({ 200.0f, 300.0f }, plain, 0), 2.0f);
    // The pinch passes on the inverse of its scale, so 2 becomes 0.5. A scale of 0 has no inverse
    // and must ask for no zoom, which is why the log has three entries for four gestures.
    page->mouseMagnify (event ({ 200.0f, 300.0f }, plain, 0), 0.0f);
    EXPECT_EQ (page->calls.lines().joinIntoString ("|"), "zoom (0.8, 300)|zoom (1.25, 300)|zoom (0.5, 200)");

    page->viewBeats = 4.0;
    page->viewStart = 4.0;
    // A delta of 1 scrolls half the shown width, so 0.5 over 4 beats moves the view one beat to
    // the left.
    wheel (0.0f, 0.5f, shift, false);
    EXPECT_DOUBLE_EQ (page->viewStart, 3.0);
    // The sideways delta of -2 moves the view 4 beats to the right. Had the vertical 0.5 been
    // used, the rows would have moved and the start stayed at 3.
    wheel (-2.0f, 0.5f, plain, false);
    EXPECT_DOUBLE_EQ (page->viewStart, 7.0) << "sideways wins";

    page->topPitch = 79;
    // A plain notch of 0.1 is worth 0.8 of a row. The first only fills the remainder; the second
    // brings it to 1.6, which gives one row and keeps 0.6.
    wheel (0.0f, 0.1f, plain, false);
    EXPECT_EQ (page->topPitch, 79);
    wheel (0.0f, 0.1f, plain, false);
    EXPECT_EQ (page->topPitch, 80) << "up shows higher notes";
    // Two units of a smooth wheel are worth 40 rows, so the view runs into its limit at 88, the
    // highest pitch a note may have.
    wheel (0.0f, 2.0f, plain, true);
    EXPECT_EQ (page->topPitch, 88);
}

TEST_F (DrawSingEditPage, KeysEditTheSelectionAndLeaveTheRestToTheEditor)
{
    // The result is what matters here: a key the page has no use for must come back false, or the
    // editor would never get it.
    EXPECT_FALSE (key (juce::KeyPress::escapeKey)) << "nothing picked: the editor's";
    EXPECT_FALSE (key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (key ('h', plain, 'h')) << "used without a current note";
    EXPECT_FALSE (key ('q', plain, 'q'));

    page->notes = { note (1.0, 70, 1), note (4.0, 72, 2), note (12.0, 74, 3, 4.0) };
    page->nextId = 4;
    page->notes[0].word = "you";
    page->selected = 1;
    EXPECT_TRUE (key ('h', plain, 'h'));
    EXPECT_TRUE (page->notes[1].slur);
    // The word is taken over from the note before, whose word was set to "you" above.
    EXPECT_EQ (page->notes[1].word, "you") << "held on the word before";
    EXPECT_TRUE (key ('v', plain, 'v'));
    EXPECT_TRUE (key ('s', plain, 's'));
    EXPECT_TRUE (page->notes[1].v > 0.0f && page->notes[1].sl);
    EXPECT_TRUE (key ('t', plain, 't'));
    EXPECT_EQ (page->notes[1].st, 1.0f);

    page->picked = { 1, 2 };
    page->selected = 0;
    EXPECT_TRUE (key ('d', Mods (Mods::commandModifier), 'd'));
    EXPECT_EQ (page->status, "2 notes copied: drag them anywhere");
    // The picked notes run from beat 1 to 6, so the copies start 5 beats later, at 6 and 9. The
    // note at 12 isn't picked and stays as it was.
    EXPECT_EQ (starts(), "1@70 4@72 6@70 9@72 12@74") << "after the span, rounded up";
    EXPECT_EQ (page->notes[(size_t) page->selected].start, 6.0);

    page->picked = { 3 };
    page->selected = 4;
    // The note runs from 12 to 16, the section's end, so its copy would start at 16, outside the
    // section. The key still counts as used and the status says why nothing came of it.
    EXPECT_TRUE (key ('d', Mods (Mods::commandModifier), 'd'));
    EXPECT_EQ (page->status, "No room after these notes in this section");

    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (page->picked.empty());
    EXPECT_EQ (page->selected, -1);

    // With nothing picked, the current note alone is what the delete keys act on.
    page->selected = 0;
    EXPECT_FALSE (key (juce::KeyPress::backspaceKey, shift)) << "a modifier lets it through";
    EXPECT_TRUE (key (juce::KeyPress::backspaceKey));
    EXPECT_EQ (starts(), "4@72 6@70 9@72 12@74");
}

TEST_F (DrawSingEditPage, SplitCutsUnderTheMouseOrTheCurrentNoteAndMirrorsTheTake)
{
    page->notes = { note (1.0, 74, 1), note (4.0, 74, 2) };
    page->nextId = 3;
    auto take = std::make_shared<DrawSing::Voiced>();
    // The first note was heard at 1.1 for 1 beat, while the page has it at 1.0 for 2 beats. With
    // equal times, a cut carried over in beats would pass for one carried over in proportion.
    take->heardNotes = { note (1.1, 74, 1, 1.0), note (4.0, 74, 2) };
    take->sungById[1] = page->notes[0];
    // An entry for the first note, put there so the split has something to drop.
    take->segs[1] = {};
    // The page and the test share this one take, so what the split does to it can be read back
    // through take.
    page->voiced = take;

    page->splitNoteAt ({ (int) xOf (1.5), (int) yOf (74) });
    ASSERT_EQ (page->notes.size(), 3u);
    EXPECT_EQ (page->notes[0].length, 0.5);
    EXPECT_EQ (page->notes[1].start, 1.5);
    EXPECT_EQ (page->notes[1].length, 1.5);
    EXPECT_TRUE (page->notes[1].slur);
    EXPECT_EQ (page->notes[1].id, 3);
    EXPECT_EQ (page->selected, 1);
    ASSERT_EQ (take->heardNotes.size(), 3u);
    // The cut falls 0.5 into 2 beats, a quarter. A quarter of the 1 beat heard is 0.25, and the
    // second part starts at 1.1 + 0.25 = 1.35.
    EXPECT_DOUBLE_EQ (take->heardNotes[0].length, 0.25) << "a quarter of its heard length too";
    EXPECT_DOUBLE_EQ (take->heardNotes[1].start, 1.35);
    EXPECT_EQ (take->heardNotes[1].id, 3);
    EXPECT_EQ (take->segs.count (1), 0u) << "its piece is made again";
    EXPECT_EQ (take->sungById.at (1).length, 0.5);
    EXPECT_EQ (take->sungById.at (3).start, 1.5);

    // Index 2 is the note at beat 4, 2 beats long, so its middle is beat 5.
    page->selected = 2;
    page->splitNoteAt ({ 0, 0 }); // the mouse off the roll: the current note's middle
    EXPECT_EQ (starts(), "1@74 1.5@74 4@74 5@74");

    // The middle of a note this short is 0.01 from either end, too near to cut.
    page->notes = { note (1.0, 74, 1, 0.02) };
    page->selected = 0;
    page->splitNoteAt ({ 0, 0 });
    EXPECT_EQ (page->status, "Too close to the note's edge to split there");
    EXPECT_EQ (page->notes.size(), 1u);
    page->selected = -1;
    page->status.clear();
    // One pixel right of the start is beat 1.05, already past the note's end at 1.02, and the note
    // is still found: the area the mouse hits is wider than so short a note's length.
    page->splitNoteAt ({ (int) xOf (1.0) + 1, (int) yOf (74) });
    EXPECT_EQ (page->status, "Too close to the note's edge to split there");
    EXPECT_EQ (page->selected, 0) << "the note under the mouse is current all the same";
    page->notes.clear();
    page->selected = -1;
    EXPECT_TRUE (key ('e', plain, 'e'));
    EXPECT_EQ (page->status, "Pick a note, or put the marker inside one, then press split (E)");
}

TEST_F (DrawSingEditPage, TheTickRecordsUndoPointsOutsideDragsAndKeepsEachSectionsOwn)
{
    // Ticks once with the roll still empty; that is the state the first undo point holds later.
    tickOn();
    press (xOf (2.0), yOf (70));
    tickOn();
    EXPECT_TRUE (page->undoStack.empty()) << "no point while the drag runs";
    drag (xOf (5.0), yOf (70));
    release();
    tickOn();
    ASSERT_EQ (page->undoStack.size(), 1u) << "the whole drag is one change";
    EXPECT_TRUE (page->undoStack[0].empty());
    EXPECT_TRUE (page->undoButton.isEnabled());
    EXPECT_FALSE (page->redoButton.isEnabled());
    click (xOf (9.0), yOf (72));
    tickOn();
    EXPECT_EQ (page->undoStack.size(), 2u);
    // Nothing has changed since the last tick, so no point may be added; otherwise undo would have
    // steps that do nothing.
    tickOn();
    EXPECT_EQ (page->undoStack.size(), 2u);
    // A write still draining takes the next one in, so how many workers ran depends on the machine.
    const auto launched = context.calls.count ("launchCounted");
    EXPECT_GE (launched, 1) << "a tick with nothing new saves the section";
    tickOn();
    EXPECT_EQ (context.calls.count ("launchCounted"), launched) << "and saves it once";

    EXPECT_TRUE (key ('z', Mods (Mods::commandModifier), 'z'));
    EXPECT_EQ (starts(), "2@70");
    tickOn();
    EXPECT_EQ (page->undoStack.size(), 1u) << "the undo itself is no new point";
    EXPECT_TRUE (page->redoButton.isEnabled());
    EXPECT_TRUE (key ('z', Mods (Mods::commandModifier | Mods::shiftModifier), 'Z'));
    EXPECT_EQ (starts(), "2@70 9@72");
    EXPECT_TRUE (key ('z', Mods (Mods::commandModifier), 'z'));
    // The first tick takes in the undo and the second, with nothing new, saves. Without the
    // second, the section might not be stored as 2@70 before the switch below.
    tickOn();
    tickOn(); // saved

    // Another section: its own, empty history; an undo there brings nothing of the chorus.
    page->sectionBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    tickOn();
    EXPECT_TRUE (page->undoStack.empty());
    // Undo on an empty history still uses the key and leaves the notes alone.
    EXPECT_TRUE (key ('z', Mods (Mods::commandModifier), 'z'));
    EXPECT_TRUE (page->notes.empty());
    click (xOf (1.0), yOf (60));
    tickOn();
    EXPECT_EQ (page->undoStack.size(), 1u);

    // The synchronous notification runs the change before the call returns, so the tick that
    // follows already works on the chorus.
    page->sectionBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    tickOn();
    EXPECT_EQ (starts(), "2@70") << "the chorus as saved";
    EXPECT_EQ (page->undoStack.size(), 1u) << "its history back, the switch no point of its own";
    // The step undone before the switch, the note at 9@72, can still be redone.
    EXPECT_EQ (page->redoStack.size(), 1u);
    EXPECT_TRUE (key ('z', Mods (Mods::commandModifier | Mods::shiftModifier), 'Z'));
    EXPECT_EQ (starts(), "2@70 9@72");
}
} // namespace
