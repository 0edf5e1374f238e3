// The studio's editing on its component: synthesised presses, drags, releases, wheels and keys on a
// song of the test's, the song job's calls and the processor's values they make, the menus and
// dialogs answered through their handlers, effect drops, and one song on the processor's harness
// edited end to end.

#include "ui/pages/PageFixture.h"

#include "ui/pages/studio/StudioView.h"

namespace
{
using svtest::PageTest;
namespace rules = sv::ui::studio;
using Mods = juce::ModifierKeys;

// Eight bars over 1024 px make 128 px a bar, and a bar holds 1024 ticks, so one pixel is 8 ticks.
// Changing the width or the song's length breaks xOfTick and the positions the tests expect.
constexpr int viewWidth = 1024 + 324; // lanes 1024 px wide from x 310
constexpr int viewHeight = 500;

/** A studio on a status of the test's: 8 bars (verse 0-3, chorus 4-7) at 120 bpm, 128 px a bar. */
struct StudioEditTest : PageTest
{
    // Null until showTracks has run. A second showTracks replaces the view, while asked and menus
    // keep what the earlier one put there.
    std::unique_ptr<StudioView> studio;
    // Dialogs are recorded here in place of being shown. A test answers one by calling its done
    // with the button and the text, and can do so more than once to try both answers.
    std::vector<StudioView::Ask> asked;
    // Each menu is kept with its handler, which a test calls with an item id. The handler stays
    // callable after the song has changed, which is how the stale menu cases are made.
    std::vector<std::pair<juce::PopupMenu, std::function<void (int)>>> menus;

    // The base set-up runs first, so the hooks cleared here stay cleared whatever it put in them.
    // A test that needs a part or the sent notes installs its own hook afterwards.
    void SetUp() override
    {
        PageTest::SetUp();
        context.follow = nullptr;
        context.onEdit = nullptr;
        context.part = nullptr;
        context.onNotes = nullptr;
    }

    // An empty group means the track stands alone; tracks with the same group name share one
    // header row.
    struct Track
    {
        const char* name;
        const char* group;
        bool midi;
    };

    // Has to run before clip, yOfTrack or any gesture, since they all go through the studio made
    // here. A bpm of 0 gives a song without a tempo.
    void showTracks (const std::vector<Track>& tracks, double bpm = 120.0)
    {
        context.shownStatus = {};
        context.shownStatus.songOpen = true;
        context.shownStatus.song.bpm = bpm;
        context.shownStatus.song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
        for (const auto& track : tracks)
        {
            sv::song::TrackInfo info;
            info.name = track.name;
            info.group = track.group;
            info.midi = track.midi;
            context.shownStatus.trackInfos.push_back (info);
        }
        // The status is complete before the view is made, and the rows are built last, once size
        // and handlers are set. The row positions used by yOfTrack and clip come from those rows.
        studio = std::make_unique<StudioView> (context);
        studio->setSize (viewWidth, viewHeight);
        studio->onAsk = [this] (const StudioView::Ask& a) { asked.push_back (a); };
        studio->onMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> chosen) {
            menus.push_back ({ m, std::move (chosen) });
        };
        studio->buildRows();
    }

    // The inverse of the view's scale at 128 px a bar: tick 2048, the start of the third bar, lies
    // at 310 + 256 = 566. It holds while all 8 bars are shown.
    static float xOfTick (int tick) { return rules::laneLeft + (float) tick / 8.0f; }
    // Goes through rowIndexOf because a group header takes a row of its own, so a track's index
    // and its row differ as soon as a group stands above it.
    float yOfTrack (int track) const
    {
        return rules::rowBox (studio->rowIndexOf (track), studio->firstRow, studio->laneHeight, viewWidth).getCentreY();
    }

    /** A painted clip of track over [first, end). */
    void clip (int track, int first, int end, int section = 0)
    {
        // Puts the hit area straight into the view's list, so presses find a clip without a paint.
        // The bounds use the same scale and row box as the gestures, and the ticks are what the
        // edits are computed from.
        StudioView::ClipHit hit;
        hit.track = track;
        hit.section = section;
        hit.firstTick = first;
        hit.endTick = end;
        const auto box = rules::rowBox (studio->rowIndexOf (track), studio->firstRow, studio->laneHeight, viewWidth);
        hit.bounds = { xOfTick (first), box.getY(), xOfTick (end) - xOfTick (first), box.getHeight() };
        studio->clipHits.push_back (hit);
    }

    // Position and press point are passed separately, as a drag needs both. The last argument
    // marks the mouse as moved when they differ, so a click with equal points counts as still.
    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, Mods mods = {}, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, studio.get(), studio.get(),
                                 juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks, at != down);
    }

    // Sends no release, which suits right-clicks and double clicks, where the press alone does the
    // work. Use click or drag when the edit comes with the release.
    void press (juce::Point<float> at, Mods mods = {}, int clicks = 1) { studio->mouseDown (event (at, at, mods, clicks)); }
    /** A press at from, drags through the steps to to, and the release there. */
    void drag (juce::Point<float> from, juce::Point<float> to, Mods mods = {})
    {
        studio->mouseDown (event (from, from, mods));
        // Four moves at a quarter, half, three quarters and the full way, each still carrying the
        // original press point. The last one is already at the release position.
        for (int i = 1; i <= 4; ++i)
            studio->mouseDrag (event (from + (to - from) * (float) i / 4.0f, from, mods));
        studio->mouseUp (event (to, from, mods));
    }
    void click (juce::Point<float> at, Mods mods = {})
    {
        press (at, mods);
        studio->mouseUp (event (at, at, mods));
    }

    // Flattens a menu into lines that can be compared: "# KEYS" for a header, "1 Rename group..."
    // for an enabled item, "5 (off) Join with the next clip" for a disabled one.
    juce::StringArray itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        // The true makes the iterator descend into submenus, so their items are listed too.
        // Entries with id 0 that are not headers, such as separators, are left out.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                items.add ("# " + item.text);
            else if (item.itemID != 0)
                items.add (juce::String (item.itemID) + (item.isEnabled ? " " : " (off) ") + item.text);
        }
        return items;
    }
};

TEST_F (StudioEditTest, AClipPressWithoutAMovePicksAndEditsNothing)
{
    showTracks ({ { "vocal (lead)", "", false }, { "keys", "", true } });
    clip (0, 0, 2048);
    clip (1, 1024, 2048);
    const juce::Point<float> body (xOfTick (1000), yOfTrack (0));
    press (body);
    // Three pixels are 24 ticks, too short a move to count as a drag, so the release must leave
    // the clip where it was.
    studio->mouseDrag (event (body + juce::Point<float> (3.0f, 0.0f), body));
    studio->mouseUp (event (body + juce::Point<float> (3.0f, 0.0f), body));
    // A pick is the tuple of track, first tick and end tick, not an index into the clip list.
    EXPECT_EQ (studio->pickedClips, (std::set<std::tuple<int, int, int>>{ { 0, 0, 2048 } }));
    for (const char* edit : { "silenceTicks", "moveClip", "setSplit", "setNotes" })
        EXPECT_EQ (context.calls.count (edit), 0) << edit;
    EXPECT_EQ (context.calls.last ("pickTrack"), "0");

    // Shift (or cmd) adds the other clip, and a second press takes it away again.
    const juce::Point<float> other (xOfTick (1500), yOfTrack (1));
    // Tick 1500 lies inside the second track's clip of 1024 to 2048. Shift and cmd are used in
    // turn, so both modifiers are shown to toggle the same pick.
    click (other, Mods::shiftModifier);
    EXPECT_EQ (studio->pickedClips.size(), 2u);
    click (other, Mods::commandModifier);
    EXPECT_EQ (studio->pickedClips.size(), 1u);
}

TEST_F (StudioEditTest, EdgeAndBodyDragsAskTheJobForTheirEdits)
{
    showTracks ({ { "vocal (lead)", "", false }, { "keys", "", true } });
    clip (0, 0, 2048);
    // The right edge one bar left, snapped onto the bar line (grid 128 ticks).
    drag ({ xOfTick (2048) - 2.0f, yOfTrack (0) }, { xOfTick (1030), yOfTrack (0) });
    // The text before silenceTicks is dropped, as the press logs calls of its own. What remains
    // fixes the order: the uncovered bar is silenced as one range, the old split at 2048 goes, and
    // the new one is set at 1024, where 1030 snaps on the 128-tick grid.
    EXPECT_EQ (context.calls.lines().joinIntoString ("; ").fromFirstOccurrenceOf ("silenceTicks", true, false),
               "silenceTicks (0, 1, true); setSplit (0, 2048, false); setSplit (0, 1024, true)");
    // The pick follows the shortened clip; with the old end it would name a clip that is no longer
    // there.
    EXPECT_EQ (studio->pickedClips, (std::set<std::tuple<int, int, int>>{ { 0, 0, 1024 } }));
    // Both drag fields have to be back at -1 after the release, or the next gesture would start
    // from this one's state.
    EXPECT_EQ (studio->dragTrack, -1);
    EXPECT_EQ (studio->newStart, -1);

    // The body a bar on with alt: a copy, still on the grid.
    context.calls.clear();
    // The pointer travels 1044 ticks, which snaps to 1024. The injected hit still spans 0 to 2048
    // after the edge drag, so the same press point finds the whole clip again.
    drag ({ xOfTick (500), yOfTrack (0) }, { xOfTick (500 + 1024 + 20), yOfTrack (0) }, Mods::altModifier);
    EXPECT_EQ (context.calls.last ("moveClip"), "0, 0, 2048, 1024, true");
    // With cmd it moves freely.
    context.calls.clear();
    // The same 1044 ticks of travel, now kept as they are since cmd switches the grid off for this
    // drag.
    drag ({ xOfTick (500), yOfTrack (0) }, { xOfTick (500 + 1024 + 20), yOfTrack (0) }, Mods::commandModifier);
    EXPECT_EQ (context.calls.last ("moveClip"), "0, 0, 2048, 1044, true");
    // The pick moves with the clip and keeps its length: 1044 + 2048 = 3092.
    EXPECT_EQ (studio->pickedClips, (std::set<std::tuple<int, int, int>>{ { 0, 1044, 3092 } }));
}

TEST_F (StudioEditTest, AMovedMidiClipSendsItsRewrittenNotes)
{
    showTracks ({ { "keys", "", true } });
    clip (0, 0, 1024);
    // Note starts are in beats, four to a bar. The clip covers beats 0 to 4 and its destination
    // beats 4 to 8, so the first note is the one to move and the second lies in the way.
    sv::song::job::PartView part;
    part.valid = true;
    part.notes = { { 0.0, 1.0, 60, 0.8f }, { 5.0, 1.0, 62, 0.8f } };
    // Hands out the same part for any track, by value, so the stored notes stay unchanged when the
    // view rewrites its own copy.
    context.part = [part] (int) { return part; };
    std::vector<sv::song::Note> sent;
    context.onNotes = [&sent] (int, std::vector<sv::song::Note> notes) { sent = std::move (notes); };
    // A bar on: the note at beat 5 in the destination goes, the moved note lands on beat 4.
    drag ({ xOfTick (300), yOfTrack (0) }, { xOfTick (300 + 1024), yOfTrack (0) });
    // Stops the test here on a wrong count, since the next lines read the first element. One note
    // also shows that a plain drag moves and leaves no copy at beat 0.
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_DOUBLE_EQ (sent[0].start, 4.0);
    EXPECT_EQ (sent[0].pitch, 60);
    // Its edges change nothing.
    context.calls.clear();
    drag ({ xOfTick (1024) - 2.0f, yOfTrack (0) }, { xOfTick (512), yOfTrack (0) });
    // The three counts are summed, so a single call of any of them fails the check.
    EXPECT_EQ (context.calls.count ("setNotes") + context.calls.count ("setSplit") + context.calls.count ("silenceTicks"), 0);
}

TEST_F (StudioEditTest, TheRulerSeeksAndLoopsAndDoesNeitherWithoutATempo)
{
    showTracks ({ { "keys", "", true } });
    // Four beats of half a second are 2 s, which is 96000 samples at 48 kHz.
    const double bar = 96000.0; // samples a bar at 120 bpm
    click ({ xOfTick (2 * 1024 + 512), 20.0f });
    // The click is at bar 2.5 and the seek goes to the start of bar 2, so the ruler rounds down to
    // whole bars. The expected text is made by juce::String from the double, to match the recorded
    // argument.
    EXPECT_EQ (context.calls.last ("seekSong"), juce::String (2 * bar));
    EXPECT_DOUBLE_EQ (studio->playBar, 2.0);

    // The loop strip without a loop loops the section under it; again switches it off.
    click ({ xOfTick (5 * 1024), 4.0f });
    // Bar 5 lies in the chorus, which starts at bar 4 and is four bars long, so the loop runs from
    // bar 4 to bar 8.
    EXPECT_DOUBLE_EQ (context.live.loopStart, 4 * bar);
    EXPECT_DOUBLE_EQ (context.live.loopEnd, 8 * bar);
    EXPECT_TRUE (context.live.loopOn);
    click ({ xOfTick (5 * 1024), 4.0f });
    EXPECT_FALSE (context.live.loopOn);

    // A drag in the strip spans whole bars from the anchor.
    drag ({ xOfTick (1024 + 100), 4.0f }, { xOfTick (3 * 1024 + 512), 4.0f });
    // The press is in bar 1 and the release in the middle of bar 3. Both touched bars belong to
    // the loop, so it ends where bar 3 ends, at 4 bars.
    EXPECT_DOUBLE_EQ (context.live.loopStart, bar);
    EXPECT_DOUBLE_EQ (context.live.loopEnd, 4 * bar);
    EXPECT_TRUE (context.live.loopOn);
    EXPECT_DOUBLE_EQ (context.live.playPosition, bar) << "not playing: the play head follows the loop";

    // Without a tempo there is no length for a bar in samples, so no position can be worked out.
    // This makes a fresh studio, and the call log is cleared after it so that only the gestures
    // below are counted.
    showTracks ({ { "keys", "", true } }, 0.0);
    context.calls.clear();
    click ({ xOfTick (1024), 20.0f });
    drag ({ xOfTick (1024), 4.0f }, { xOfTick (3 * 1024), 4.0f });
    click ({ xOfTick (1024), 4.0f });
    // The calls are counted because the loop values still hold what the first half of the test
    // set.
    EXPECT_EQ (context.calls.count ("seekSong") + context.calls.count ("setSongLoop"), 0);
}

TEST_F (StudioEditTest, TheMixerFeelAndGroupHeadersWriteTheProcessorsValues)
{
    showTracks ({ { "keys", "Pads", true }, { "strings", "Pads", true }, { "drums", "", false } });
    // Rows: the header (0), keys (1), strings (2), drums (3).
    const float drumsY = yOfTrack (2);
    // Volume: a press at x sets it, a drag follows, a double click resets it.
    studio->mouseDown (event ({ 267.0f, drumsY }, { 267.0f, drumsY }));
    // Both events carry the press point 267, as in a real drag; the value expected is the one at
    // the drag's last position.
    studio->mouseDrag (event ({ 294.0f, drumsY }, { 267.0f, drumsY }));
    studio->mouseUp (event ({ 294.0f, drumsY }, { 267.0f, drumsY }));
    EXPECT_FLOAT_EQ (context.mixes[2].gain, 6.0f);
    press ({ 267.0f, drumsY }, {}, 2);
    // Only the second press of the double click is sent, with a click count of 2, and it has to
    // win over setting the value at x 267.
    EXPECT_FLOAT_EQ (context.mixes[2].gain, 0.0f);
    // Pan: 150 px a unit, 600 with shift.
    drag ({ 205.0f, drumsY }, { 280.0f, drumsY });
    // 75 px of travel over 150 px a unit is 0.5; with shift the same travel over 600 gives 0.125.
    EXPECT_FLOAT_EQ (context.mixes[2].pan, 0.5f);
    // Back to the centre, so the fine drag is measured from the same start as the plain one.
    context.mixes[2].pan = 0.0f;
    drag ({ 205.0f, drumsY }, { 280.0f, drumsY }, Mods::shiftModifier);
    EXPECT_FLOAT_EQ (context.mixes[2].pan, 0.125f);

    // The group header mutes all members, then unmutes them all.
    const float headerY = rules::rowBox (0, 0, 42, viewWidth).getCentreY();
    click ({ 10.0f + 30.0f, headerY });
    // Both members were unmuted before, so one click has to mute the pair, not just flip one of
    // them.
    EXPECT_TRUE (context.mixes[0].mute && context.mixes[1].mute);
    click ({ 10.0f + 30.0f, headerY });
    EXPECT_FALSE (context.mixes[0].mute || context.mixes[1].mute);
    // Its volume drag moves every member from where it was.
    context.mixes[1].gain = -12.0f;
    drag ({ 250.0f, headerY }, { 259.0f, headerY });
    // Nine pixels raise each member by 6: keys from 0 to 6 and strings from -12 to -6. The
    // distance between the members is kept, where a drag on a single track's slider sets an
    // absolute value.
    EXPECT_FLOAT_EQ (context.mixes[0].gain, 6.0f);
    EXPECT_FLOAT_EQ (context.mixes[1].gain, -6.0f);
    // Its fold button folds the group.
    click ({ 15.0f, headerY });
    EXPECT_EQ (studio->folded.count ("Pads"), 1u);

    // FEEL: a press sets the slider, a double click resets it; AUTO MIX toggles.
    const auto c = rules::controlsFor (viewWidth, viewHeight, 42, false);
    click ({ c.feel[1].getRight() - 1.0f, c.feel[1].getCentreY() });
    // The click is one pixel inside the right end of the slider, so the value is near its top but
    // need not be exactly 1.
    EXPECT_GT (context.feelValues.bright, 0.9f);
    press ({ c.feel[1].getRight() - 1.0f, c.feel[1].getCentreY() }, {}, 2);
    EXPECT_FLOAT_EQ (context.feelValues.bright, 0.0f);
    // The old value is read first, so the check holds whichever way the toggle starts.
    const bool autoMix = context.feelValues.autoMix;
    click (c.autoMix.getCentre());
    EXPECT_NE (context.feelValues.autoMix, autoMix);
    EXPECT_TRUE (studio->tooltipAt (c.autoMix.getCentre()).startsWith ("Auto mix: the bass dips"));
    // The width without 270 px is split into four, (1348 - 270) / 4 = 269.5. The tooltip is then
    // looked up at x 938.5, in the fourth part.
    const float m = (viewWidth - 270.0f) / 4.0f;
    EXPECT_TRUE (studio->tooltipAt ({ 3 * m + 130.0f, viewHeight - 10.0f }).startsWith ("Punch: drums and bass forward"));
    // A point in the middle of the lanes belongs to no control, so it gives an empty text.
    EXPECT_TRUE (studio->tooltipAt ({ 400.0f, 200.0f }).isEmpty());

    // SNAP writes the setting.
    click (c.snap.getCentre());
    EXPECT_FALSE ((bool) context.settings["snapGrid"]);
}

TEST_F (StudioEditTest, TheHeadsArmLockAndDragTracksIntoGroups)
{
    showTracks ({ { "keys", "", true }, { "vocal (lead)", "", false }, { "drums", "Beat", false } });
    // Finds the column by asking colAt for each pixel of the head, so the test does not depend on
    // where the button is drawn. It returns -1 when the track has no such column.
    const auto lockX = [&] (int track)
    {
        for (float x = 10.0f; x < 310.0f; x += 1.0f)
            if (studio->colAt (track, { x, yOfTrack (track) }) == StudioView::Col::lockOrArm)
                return x;
        return -1.0f;
    };
    click ({ lockX (0), yOfTrack (0) });
    // A MIDI track's button makes it the live input track and loads its sound; a second click sets
    // the live track back to -1, meaning none.
    EXPECT_EQ (context.live.midiTrack, 0);
    EXPECT_EQ (context.calls.last ("loadTrackSound"), "0");
    click ({ lockX (0), yOfTrack (0) });
    EXPECT_EQ (context.live.midiTrack, -1);

    // The refusal is prepared before the click on an audio track. Its sentence is what the dialog
    // must show, word for word.
    context.armRefused = true;
    context.armMessage = "No audio input to record from.";
    click ({ lockX (1), yOfTrack (1) });
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Recording");
    EXPECT_EQ (asked[0].message, context.armMessage);
    // Still refused, but now without a text; the count of dialogs below must stay at one.
    context.armMessage = {};
    click ({ lockX (1), yOfTrack (1) });
    EXPECT_EQ (asked.size(), 1u) << "a refusal without a sentence shows nothing";

    click ({ lockX (2), yOfTrack (2) });
    EXPECT_EQ (context.calls.last ("setLocked"), "2, true");

    // The name area picks; a drag onto the group's header moves the picked track into it.
    drag ({ 120.0f, yOfTrack (0) }, { 120.0f, yOfTrack (2) });
    // The release is at the height of drums, which belongs to Beat, and keys takes over that
    // group. The arguments are the track's index and the group's name.
    EXPECT_EQ (context.calls.last ("setGroup"), "0, Beat");
}

TEST_F (StudioEditTest, KeysDeleteGroupRenameAndLeaveTheRestToTheEditor)
{
    showTracks ({ { "a", "Group 1", false }, { "b", "", false }, { "c", "Group 3", false }, { "d", "", false } });
    clip (0, 0, 1024);
    clip (1, 1024, 2048);
    // Three picks on two tracks. The third has no hit area behind it, so the delete has to work
    // from the picks themselves.
    studio->pickedClips = { { 0, 0, 1024 }, { 1, 1024, 2048 }, { 1, 0, 512 } };
    EXPECT_TRUE (studio->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    // One call per track, not per clip: the second argument is the number of ranges, and track 1
    // sends its two together.
    EXPECT_EQ (context.calls.count ("silenceTicks"), 2);
    EXPECT_EQ (context.calls.last ("silenceTicks"), "1, 2, true");
    EXPECT_TRUE (studio->pickedClips.empty());

    // Picked out of order; the call below lists them as 1,3. The name is the lowest free number:
    // Group 1 and Group 3 are in use, so the new one is Group 2.
    studio->pickedTracks = { 3, 1 };
    EXPECT_TRUE (studio->keyPressed (juce::KeyPress ('G', Mods::commandModifier, 'G')));
    EXPECT_EQ (context.calls.last ("setGroup"), "1,3, Group 2");
    EXPECT_TRUE (studio->pickedTracks.empty());
    // With no tracks picked, the keys fall back to the track shown. Shift turns the grouping into
    // an ungroup, which is setGroup with an empty name.
    context.shownTrack = 2;
    EXPECT_TRUE (studio->keyPressed (juce::KeyPress ('g', Mods (Mods::commandModifier | Mods::shiftModifier), 'g')));
    EXPECT_EQ (context.calls.last ("setGroup"), "2, ");
    EXPECT_TRUE (studio->keyPressed (juce::KeyPress ('d', Mods::commandModifier, 'd')));
    EXPECT_EQ (context.calls.last ("duplicateTrack"), "2");

    EXPECT_TRUE (studio->keyPressed (juce::KeyPress ('r', Mods::commandModifier, 'r')));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Rename track");
    EXPECT_TRUE (asked[0].edit);
    EXPECT_EQ (asked[0].text, "c");
    // The recorded call does not rename the track in the test's status, so the track is still "c"
    // until the next step changes it by hand.
    asked[0].done (true, "lead");
    EXPECT_EQ (context.calls.last ("renameTrack"), "2, lead");
    // The dialog was opened for the track named "c". Tracks are addressed by index, which can come
    // to mean another track while a dialog is open, so the answer is dropped when the name no
    // longer matches.
    context.shownStatus.trackInfos[2].name = "renamed meanwhile";
    context.calls.clear();
    asked[0].done (true, "again");
    EXPECT_EQ (context.calls.count ("renameTrack"), 0) << "a changed name does nothing";

    // A false result leaves the key to the editor, so a key that has nothing to act on must not be
    // reported as used.
    EXPECT_FALSE (studio->keyPressed (juce::KeyPress ('q', 0, 'q')));
    EXPECT_FALSE (studio->keyPressed (juce::KeyPress ('-', 0, '-'))) << "no bar window";
    EXPECT_FALSE (studio->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "nothing picked";
}

TEST_F (StudioEditTest, TheClipMenuCountsCutsColoursAndRemoves)
{
    showTracks ({ { "vocal (lead)", "", false }, { "keys", "", true } });
    // The split at 2048 is where the clip of this track ends, which is what enables joining. The
    // silent range lies in the chorus, where no clip is added.
    context.shownStatus.trackInfos[0].splits = { 2048 };
    context.shownStatus.trackInfos[0].silent.add (4096, 5000);
    clip (0, 0, 2048, 0);
    clip (1, 0, 1024, 0);
    clip (1, 1024, 2048, 0);
    studio->pickedClips = { { 1, 0, 1024 }, { 1, 1024, 2048 } };
    // A right-click on an unpicked clip picks it alone; on a picked one keeps the picks.
    press ({ xOfTick (1024 + 384), yOfTrack (1) }, Mods::rightButtonModifier);
    // The press hit one of the two picked clips, so the pair survives and the menu speaks of 2
    // clips.
    ASSERT_EQ (menus.size(), 1u);
    const auto items = itemsOf (menus[0].first);
    EXPECT_EQ (items[0], "# KEYS" + juce::String::fromUTF8 ("  \xc2\xb7  ") + "VERSE");
    EXPECT_TRUE (items.contains ("1 Delete 2 clips"));
    // Tick 1408 is 384 ticks into the second bar, and 384 / 256 = 1.5 beats past its first beat,
    // hence beat 2.50 when counting from one.
    EXPECT_TRUE (items.contains ("4 Cut here, at bar 2 beat 2.50   (cmd+E)"));
    // This clip also ends at 2048, but the split there belongs to the other track, so there is
    // nothing to join.
    EXPECT_TRUE (items.contains ("5 (off) Join with the next clip"));
    EXPECT_TRUE (items.contains ("7 (off) Freeze to audio   (a new audio track, as you hear it; this one muted)"));
    EXPECT_TRUE (items.contains ("3 Remove the whole track \"keys\""));
    EXPECT_TRUE (items.contains ("99 (off) Theme colour (automatic)"));

    menus[0].second (104);
    EXPECT_EQ (context.calls.last ("setColour"), "1, ff5aa9ff");
    menus[0].second (4);
    EXPECT_EQ (context.calls.last ("setSplit"), "1, 1408, true");
    // The clicked clip of 1024 to 2048 is cut at 1408, and its left part becomes the one pick.
    EXPECT_EQ (studio->pickedClips, (std::set<std::tuple<int, int, int>>{ { 1, 1024, 1408 } }));

    // The audio clip: its end is a split (join), its chorus holds silenced ticks (bring back).
    press ({ xOfTick (1000), yOfTrack (0) }, Mods::rightButtonModifier);
    // No clip lies at tick 4500, yet the empty place has a menu too, since the silenced ticks
    // there can be brought back.
    press ({ xOfTick (4500), yOfTrack (0) }, Mods::rightButtonModifier);
    ASSERT_EQ (menus.size(), 3u);
    EXPECT_TRUE (itemsOf (menus[1].first).contains ("5 Join with the next clip"));
    // The clip was not picked, so the press replaced the two picks of keys, and the item is back
    // to the singular.
    EXPECT_TRUE (itemsOf (menus[1].first).contains ("1 Delete this clip"));
    EXPECT_TRUE (itemsOf (menus[2].first).contains ("2 Bring it back (the bars deleted here)"));
    menus[1].second (5);
    EXPECT_EQ (context.calls.last ("setSplit"), "0, 2048, false");
    menus[2].second (2);
    // The same call as deleting, with false as its last argument and the one silent range of the
    // section.
    EXPECT_EQ (context.calls.last ("silenceTicks"), "0, 1, false");

    // Remove asks; confirmed it moves the mix slots up and queues the delete.
    menus[1].second (3);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Remove vocal (lead)?");
    EXPECT_EQ (asked[0].message,
               "\"vocal (lead)\" comes out of the song, and the tracks below it move up. (Its file stays in the song folder.)");
    EXPECT_EQ (asked[0].ok + "/" + asked[0].cancel, "Remove/Keep it");
    // A refusal must leave the mix slots alone; the same dialog is then confirmed.
    asked[0].done (false, {});
    EXPECT_TRUE (context.mixRemovals.empty());
    asked[0].done (true, {});
    // Mix values are held by track index, so the removed slot has to go as well, or every track
    // below would take on its neighbour's mix.
    EXPECT_EQ (context.mixRemovals, (std::vector<int>{ 0 }));
    EXPECT_EQ (context.calls.last ("queueTrackEdit"), "0, 20");

    // A stale menu does nothing once its track is gone or renamed.
    context.shownStatus.trackInfos.pop_back();
    // The song is down to one track, so index 1, for which the first menu was made, no longer
    // exists. The log is cleared to catch a colour set on it.
    context.calls.clear();
    menus[0].second (104);
    EXPECT_EQ (context.calls.count ("setColour"), 0);

    // A song of one track offers no remove, and the remove key asks nothing.
    asked.clear();
    EXPECT_TRUE (
        itemsOf (studio->clipMenu ({ 0, 0, 0, -1, -1, "vocal (lead)" })).contains ("3 (off) Remove the whole track \"vocal (lead)\""));
    // The check sits in askRemove as well as in the menu, because the key reaches it without
    // passing a menu item.
    studio->askRemove (0);
    EXPECT_TRUE (asked.empty());
}

TEST_F (StudioEditTest, TheGroupMenuRenamesUngroupsAndFolds)
{
    showTracks ({ { "keys", "Pads", true }, { "strings", "Pads", true } });
    const float headerY = rules::rowBox (0, 0, 42, viewWidth).getCentreY();
    press ({ 100.0f, headerY }, Mods::rightButtonModifier);
    ASSERT_EQ (menus.size(), 1u);
    // The whole list is compared, so a new or reordered item in the group menu shows up here.
    EXPECT_EQ (itemsOf (menus[0].first), (juce::StringArray{ "# PADS", "1 Rename group...", "2 Ungroup   (cmd+shift+G)", "3 Fold" }));
    menus[0].second (3);
    EXPECT_EQ (studio->folded.count ("Pads"), 1u);
    // The text follows the fold state at the time a menu is built, so it needs a fresh menu; the
    // recorded one still reads Fold.
    EXPECT_TRUE (itemsOf (studio->groupMenu ("Pads")).contains ("3 Unfold"));
    menus[0].second (1);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Rename group");
    asked[0].done (true, "Pads");
    EXPECT_EQ (context.calls.count ("renameGroup"), 0) << "the same name";
    asked[0].done (true, "Soft");
    EXPECT_EQ (context.calls.last ("renameGroup"), "Pads, Soft");
    menus[0].second (2);
    // Ungrouping names every member in one call with an empty group. The fold mark of the group
    // goes with it, or a later group of the same name would start folded.
    EXPECT_EQ (context.calls.last ("setGroup"), "0,1, ");
    EXPECT_EQ (studio->folded.count ("Pads"), 0u);
}

TEST_F (StudioEditTest, EffectDropsZoomAndTheWheel)
{
    showTracks ({ { "keys", "", true }, { "drums", "", false } });
    juce::Component source;
    // Builds what JUCE passes to a drop target: the dragged description as text, the source
    // component and a position in whole pixels.
    const auto details = [&] (const char* text, juce::Point<float> at)
    { return juce::DragAndDropTarget::SourceDetails (juce::var (text), &source, at.toInt()); };
    EXPECT_FALSE (studio->isInterestedInDragSource (details ("sample:x", {})));
    EXPECT_TRUE (studio->isInterestedInDragSource (details ("fx:reverb", {})));
    studio->itemDragMove (details ("fx:reverb", { 600.0f, yOfTrack (1) }));
    // The row under the pointer is the target while dragging; after the drop it must be -1 again.
    EXPECT_EQ (studio->fxDropTarget, 1);
    const auto master = rules::masterRow (viewWidth, viewHeight, 42);
    studio->itemDropped (details ("fx:reverb", master.getCentre()));
    // The master has no track index, so the drop on its row is sent with the number 1000 in that
    // place.
    EXPECT_EQ (context.calls.last ("addEffect"), "1000, reverb");
    EXPECT_EQ (studio->fxDropTarget, -1);

    // Zoom buttons, keys and the pinch move the bar window about its centre or the mouse.
    ArrView window;
    int changes = 0;
    // Counts the notifications, as a zoom that fails to notify would leave other users of the
    // window behind.
    window.onChange = [&changes] { ++changes; };
    studio->bars = &window;
    // The last argument is true here because the studio now has a bar window, and the zoom buttons
    // are used.
    const auto c = rules::controlsFor (viewWidth, viewHeight, 42, true);
    click (c.zoomIn.getCentre());
    // From 8 bars down to 5 about the centre at bar 4, so the first bar is 4 - 2.5 = 1.5.
    EXPECT_DOUBLE_EQ (window.visibleBars, 5.0);
    EXPECT_DOUBLE_EQ (window.firstBar, 1.5);
    EXPECT_TRUE (studio->keyPressed (juce::KeyPress ('-', 0, '-')));
    EXPECT_DOUBLE_EQ (window.visibleBars, 7.5);
    click (c.fit.getCentre());
    // Zero stands for the whole song being shown, not for an empty window.
    EXPECT_DOUBLE_EQ (window.visibleBars, 0.0);
    studio->mouseMagnify (event ({ xOfTick (0), 200.0f }, { xOfTick (0), 200.0f }), 4.0f);
    // A pinch of 4 shows 8 / 4 = 2 bars. The mouse is at bar 0, which stays under it, so the first
    // bar remains 0.
    EXPECT_DOUBLE_EQ (window.visibleBars, 2.0);
    EXPECT_DOUBLE_EQ (window.firstBar, 0.0);
    // Zoom in, the minus key, fit and the pinch: one notification each.
    EXPECT_EQ (changes, 4);
    // A double click on the ruler shows the section under it.
    click (c.fit.getCentre());
    press ({ xOfTick (5 * 1024), 20.0f }, {}, 2);
    EXPECT_DOUBLE_EQ (window.firstBar, 4.0);
    EXPECT_DOUBLE_EQ (window.visibleBars, 4.0);
    // The window is a local of this test while the studio belongs to the fixture and outlives it,
    // so the pointer is taken back before the window goes.
    studio->bars = nullptr;

    // Alt and the wheel change the lane height; the plain wheel scrolls rows.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    studio->mouseWheelMove (event ({ 600.0f, 100.0f }, { 600.0f, 100.0f }, Mods::altModifier), wheel);
    // One small wheel step raises the lanes from 42 to 48, and the new height is stored in the
    // settings as well.
    EXPECT_EQ (studio->laneHeight, 48);
    EXPECT_EQ ((int) context.settings["laneHeight"], 48);
}

//==================================================================================================
// On the processor's harness.

TEST_F (PageTest, AStudioGestureEditsTheHarnessSongEndToEnd)
{
    openSong ("studio-edit");
    // From here the studio's edits reach the processor's own song job, and the results are read
    // back from its status, not from a log of calls.
    context.job = &p.song;
    StudioView studio (context);
    studio.setSize (viewWidth, viewHeight); // the 12-bar song: 1024 / 12 px a bar
    studio.buildRows();
    // Answers a dialog at once from within the key press, so the rename below is complete when
    // keyPressed returns.
    studio.onAsk = [] (const StudioView::Ask& a)
    {
        if (a.done)
            a.done (true, "lead vocal");
    };
    // The vocal's first clip (the verse), its right edge a bar left.
    const float bar = 1024.0f / 12.0f;
    const float y = rules::rowBox (studio.rowIndexOf (1), 0, 42, viewWidth).getCentreY();
    StudioView::ClipHit hit;
    hit.track = 1;
    hit.section = 0;
    hit.firstTick = 0;
    // Four bars of 1024 ticks, the verse; the hit's width of four bars in pixels has to agree with
    // it.
    hit.endTick = 4096;
    hit.bounds = { rules::laneLeft, y - 20.0f, 4 * bar, 40.0f };
    studio.clipHits = { hit };
    // The counterpart of the fixture's event for this local studio, since this test runs on
    // PageTest.
    const auto at = [&] (juce::Point<float> pos, juce::Point<float> down)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 1.0f, 0, 0, 0, 0, &studio, &studio,
                                 juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, pos != down);
    };
    // The press is 2 px inside the right edge. The release is 3 px past bar 3, about 36 ticks,
    // which is close enough to snap to tick 3072.
    const juce::Point<float> from (rules::laneLeft + 4 * bar - 2.0f, y), to (rules::laneLeft + 3 * bar + 3.0f, y);
    studio.mouseDown (at (from, from));
    studio.mouseDrag (at (to, from));
    studio.mouseUp (at (to, from));
    EXPECT_EQ (p.song.getStatus().trackInfos[1].splits, (std::set<int>{ 3072 })) << "the split moved at once";

    // Set directly in place of clicks on the heads. No group has a numbered name yet, so the new
    // one is Group 1.
    studio.pickedTracks = { 0, 2 };
    EXPECT_TRUE (studio.keyPressed (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 'g')));
    context.shownTrack = 1;
    EXPECT_TRUE (studio.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::commandModifier, 'r')));
    const auto status = p.song.getStatus();
    EXPECT_EQ (status.trackInfos[0].group, "Group 1");
    EXPECT_EQ (status.trackInfos[2].group, "Group 1");
    EXPECT_EQ (status.trackInfos[1].name, "lead vocal");

    // The silence queued by the release is applied on the job's thread.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    // The message loop is pumped in short turns until nothing is pending and the silence has
    // arrived, with a limit of 20 seconds so a lost edit fails the check below and does not hang
    // the run.
    while (juce::Time::getMillisecondCounter() < until &&
           (p.song.getStatus().editsPending || p.song.getStatus().trackInfos[1].silent.empty()))
        sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (p.song.getStatus().trackInfos[1].silent.any (3072, 4096));
}
} // namespace
