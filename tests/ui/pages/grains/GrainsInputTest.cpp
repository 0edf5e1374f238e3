// The grains page's input on the pages' harness: link dots, cells and the strip by the pointer, the
// cell menu's results, the computer keys and the tick, dropped files, loads and their undo, and a song
// track taken as a sound.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/grains/GrainsPage.h"

namespace
{
using sv::grains::Settings;
using svtest::PageTest;
namespace rules = sv::ui::grains;

// Drives a GrainsPage through its own event handlers, with a fake context in place of the rest of
// the program. A test sets context.grains and the shown status, sends events built by the fixture
// and then checks the settings, the calls that were recorded and the page's undo history. A load
// stays open until the test itself calls the stored grainLoadDone with the outcome. Taking a song
// track finishes later, so those tests pump messages until the result is there. The last test
// builds its own page in order to watch it go.
constexpr auto pos = (size_t) sv::grains::knobPosition;

// Gives each test a laid-out page, mouse events in page coordinates and a wait that keeps messages
// moving.
class GrainsInputTest : public PageTest
{
protected:
    // The base class is built first, so context and theme exist before the page takes them, and
    // the page is destroyed before they are.
    GrainsPage page{ context, theme };

    void SetUp() override
    {
        PageTest::SetUp();
        // Cells, strip and dots are placed from the page's size, so it has to be set before any
        // event is sent. At 0 by 0 the strip would have no width.
        page.setSize (1064, 644); // display 764 wide, P 257.6; strip 728 wide
    }

    // Builds an event whose position is relative to the page. For a drag, down is the point of the
    // press, from which the page measures the distance; when left out, the press point is the
    // position itself.
    juce::MouseEvent mouse (float x, float y, juce::ModifierKeys mods = {}, juce::Point<float> down = { -1.0f, -1.0f })
    {
        // A negative x marks "no press point given", so a press left of the page can't be
        // expressed.
        const auto start = down.x < 0.0f ? juce::Point<float> (x, y) : down;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0, 0, 0, 0, &page, &page,
                                 juce::Time::getCurrentTime(), start, juce::Time::getCurrentTime(), 1, false);
    }

    // Worked out anew at each call, so it follows a change of size or chop count within a test.
    rules::Geometry geometry() { return rules::geometry (page.getWidth(), page.getHeight(), rules::chopCount (context.grains)); }

    juce::Point<float> cellCentre (int i) { return geometry().cell (i).getCentre(); }

    // Runs the message loop in slices of 10 ms until the condition holds or 20 seconds have
    // passed. Sleeping instead would keep results that arrive as messages from being delivered.
    // The condition is asked once more at the end, so one met in the last slice still counts.
    bool waitFor (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        while (!done() && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        return done();
    }
};

// Row 9 holds 0.1 although the linked dial reads 0.6. The press overwrites that 0.1, so undo has
// to bring back the row as well as the link.
TEST_F (GrainsInputTest, ALinkDotIsOneUndoStepAndUnlinkingCopiesTheSharedValue)
{
    context.grains.knob[pos] = 0.6f;
    context.grains.chop[9][pos] = 0.1f;
    const auto dot = page.knobs[pos].dot;
    // 3 px left of and above the dot is outside the drawn dot but inside the area that takes the
    // press.
    page.mouseDown (mouse (dot.getX() - 3.0f, dot.getY() - 3.0f)); // inside the dot grown by 4
    EXPECT_FALSE (context.grains.link[pos]);
    EXPECT_FLOAT_EQ (context.grains.chop[9][pos], 0.6f);
    EXPECT_EQ (context.published, context.grains);
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_TRUE (page.changed);

    page.undo();
    EXPECT_TRUE (context.grains.link[pos]);
    EXPECT_FLOAT_EQ (context.grains.chop[9][pos], 0.1f);
}

// Cell 3 plays 60 + 3 = 63 at 0.85, and the release sends the same note with 0 and false. Drag
// mode 4 is a cell drag, 0 is none.
TEST_F (GrainsInputTest, ACellPressPicksItAndInKeysModePlaysItsNoteUntilTheRelease)
{
    context.grains.mode = sv::grains::modeKeys;
    const auto at = cellCentre (3);
    page.mouseDown (mouse (at.x, at.y));
    EXPECT_EQ (page.selectedCell, 3);
    EXPECT_EQ (page.dragMode, 4);
    EXPECT_EQ (page.history.size(), 0u) << "picking a cell is no undo step";
    EXPECT_EQ (argsOf ("grainsNote").joinIntoString ("|"), "63, 0.85, true");

    // The cells are (764 - 56) / 8 = 88.5 wide, so a step is 53.1 px and 300 px would be about 6
    // steps in step mode.
    page.mouseDrag (mouse (at.x + 300.0f, at.y, {}, at));
    EXPECT_EQ (context.grains.cellChop[3], 3) << "keys mode: a sideways drag changes no chop";
    // The release comes far from cell 3, yet it must end the note that the press began, or that
    // note would go on sounding.
    page.mouseUp (mouse (at.x + 300.0f, at.y));
    EXPECT_EQ (argsOf ("grainsNote").joinIntoString ("|"), "63, 0.85, true|63, 0, false");
    EXPECT_EQ (page.dragMode, 0);
    EXPECT_EQ (page.dragCell, -1);
}

// A drag's undo step is taken once, at the first change, and not at the press. A press that only
// picks a cell thus leaves the history alone.
TEST_F (GrainsInputTest, ACellDragInStepModeIsOneUndoStepHowEverFarItGoes)
{
    const auto at = cellCentre (1);
    const float step = 0.6f * geometry().cellWidth;
    page.mouseDown (mouse (at.x, at.y));
    // 0.4 of a step rounds to 0, so the chop stays the same and nothing is published.
    page.mouseDrag (mouse (at.x + step * 0.4f, at.y, {}, at));
    EXPECT_EQ (context.calls.count ("publishGrainSettings"), 0) << "under half a step: nothing";
    page.mouseDrag (mouse (at.x + step, at.y, {}, at));
    page.mouseDrag (mouse (at.x + step * 2.0f, at.y, {}, at));
    // Nine steps from chop 1 would be 10. After the earlier stops at 2 and 3, one undo still goes
    // all the way back to 1.
    page.mouseDrag (mouse (at.x + step * 9.0f, at.y, {}, at));
    page.mouseUp (mouse (at.x + step * 9.0f, at.y));
    EXPECT_EQ (context.grains.cellChop[1], 7) << "clamped to the last chop";
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_TRUE (context.calls.count ("grainsNote") == 0) << "step mode plays no note";
    page.undo();
    EXPECT_EQ (context.grains.cellChop[1], 1);

    context.grains.mode = sv::grains::modeHold;
    page.mouseDown (mouse (at.x, at.y));
    page.mouseDrag (mouse (at.x + step * 3.0f, at.y, {}, at));
    EXPECT_EQ (context.grains.cellChop[1], 1) << "hold mode: the drag does nothing";
}

// On the strip the undo step is taken at the press, before anything has moved, unlike a cell drag.
// Drag mode 2 moves the start trim and 1 the position.
TEST_F (GrainsInputTest, TheStripTrimsAndPositionsOnlyWithASound)
{
    const auto g = geometry();
    page.mouseDown (mouse (g.stripXOf (0.5f), 200.0f));
    EXPECT_EQ (page.dragMode, 0) << "no sound: the strip takes no press";

    context.grainsLoaded = true;
    // 3 px right of the start trim is within its reach, so the trim is taken and not the position.
    page.mouseDown (mouse (g.stripXOf (0.0f) + 3.0f, 200.0f));
    EXPECT_EQ (page.dragMode, 2);
    EXPECT_EQ (page.history.size(), 1u) << "the press takes the undo step";
    // Past the right end the fraction is clamped to 1, and the trim stops 0.01 before the end trim
    // at 1.0.
    page.mouseDrag (mouse (g.stripXOf (1.0f) + 50.0f, 200.0f));
    EXPECT_FLOAT_EQ (context.grains.trimStart, 0.99f);
    page.mouseUp (mouse (0.0f, 0.0f));

    context.grains.mode = sv::grains::modeHold;
    // The range is now 0.99 to 1.0. A press at 0.5 lies before it, so the position is clamped to
    // 0.
    page.mouseDown (mouse (g.stripXOf (0.5f), 200.0f)); // a position press moves at once
    EXPECT_EQ (page.dragMode, 1);
    EXPECT_FLOAT_EQ (context.grains.knob[pos], 0.0f) << "left of the trimmed range";
    EXPECT_EQ (context.published, context.grains);
    EXPECT_EQ (page.history.size(), 2u);
}

// cellMenuChosen gets the id the menu returned and runs the same rules as the cell menu, adding
// undo and publishing for the choices that change the settings.
TEST_F (GrainsInputTest, TheCellMenusResultsCopyPasteAndCopyToAll)
{
    context.grains.knob[pos] = 0.7f;
    for (auto& row : context.grains.chop)
        row[pos] = 0.7f;
    page.cellMenuChosen (1, rules::copyPosition);
    EXPECT_EQ (page.history.size(), 0u) << "a copy changes nothing";
    EXPECT_EQ (context.calls.count ("publishGrainSettings"), 0);

    // 0 is what a popup menu returns when nothing was picked, so it must not run a choice.
    page.cellMenuChosen (4, 0); // dismissed
    EXPECT_EQ (page.history.size(), 0u);

    // The settings are changed behind the page's back, so the 0.7 after the paste can only come
    // from the clipboard.
    context.grains.knob[pos] = 0.2f;
    for (auto& row : context.grains.chop)
        row[pos] = 0.2f;
    page.cellMenuChosen (4, rules::paste);
    EXPECT_FALSE (context.grains.link[pos]);
    EXPECT_FLOAT_EQ (context.grains.chop[4][pos], 0.7f);
    EXPECT_FLOAT_EQ (context.grains.chop[5][pos], 0.2f);
    for (size_t k = 0; k < 6; ++k)
        if (k != pos)
            EXPECT_TRUE (context.grains.link[k]) << "paste after \"Only position\" unlinks position only";
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_EQ (context.published, context.grains);

    const auto links = context.grains.link;
    // Position in cell 4 is unlinked and holds the pasted 0.7. That goes to the shared knob and to
    // the other rows, even row 11, beyond the 8 chops in use.
    page.cellMenuChosen (4, rules::copyToAll);
    EXPECT_EQ (context.grains.link, links);
    EXPECT_FLOAT_EQ (context.grains.knob[pos], 0.7f);
    EXPECT_FLOAT_EQ (context.grains.chop[11][pos], 0.7f);
    EXPECT_EQ (page.history.size(), 2u);
}

// heldNotes remembers which notes are down. A repeat finds its note there and returns true without
// a second call, so the key counts as handled but the note doesn't start again.
TEST_F (GrainsInputTest, KeysPlayOnceRepeatsAreTakenSilentlyAndTheTickEndsStuckKeys)
{
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('a'))) << "a repeat is taken";
    // A capital letter plays the same note as the small one, 74 for l.
    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('L', juce::ModifierKeys::shiftModifier, 'L')));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    // 'a' is a note key, so it is the ctrl key that makes the page refuse this press. On macOS
    // command and ctrl are different modifiers, elsewhere the same.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('z')));
    EXPECT_EQ (argsOf ("grainsNote").joinIntoString ("|"), "60, 0.85, true|74, 0.85, true");
    EXPECT_EQ (page.heldNotes, (std::set<int>{ 60, 74 }));

    page.timerCallback();
    EXPECT_EQ (page.heldNotes.size(), 2u) << "a hidden page's tick does nothing";

    page.shown (true);
    // The presses above were made up, so the real keyboard reports the keys as up. The tick
    // compares heldNotes with it and sends the note ends, in rising order because a std::set is
    // sorted.
    page.timerCallback(); // no key is down on this machine: both were missed releases
    EXPECT_TRUE (page.heldNotes.empty());
    EXPECT_EQ (argsOf ("grainsNote").joinIntoString ("|"), "60, 0.85, true|74, 0.85, true|60, 0, false|74, 0, false");

    EXPECT_TRUE (page.keyPressed (juce::KeyPress ('d')));
    // A key change ends released notes at once, without waiting for a tick, and returns true only
    // when a note ended.
    EXPECT_TRUE (page.keyStateChanged (false));
    EXPECT_TRUE (page.heldNotes.empty());
    EXPECT_FALSE (page.keyStateChanged (false)) << "nothing moved";
}

// The timer's callback is called by hand, which makes the number of ticks exact. The page must be
// shown first, since a hidden page ignores the tick.
TEST_F (GrainsInputTest, TheTickFollowsTheHostExpiresMessagesAndEnablesAdding)
{
    page.shown (true);
    const auto syncs = page.calls.count ("syncControls");
    page.timerCallback();
    EXPECT_EQ (page.calls.count ("syncControls"), syncs) << "nothing changed";
    // The tick notices the host's changes by this counter: it differs from the last one seen, so
    // the controls are synced once. The next tick finds the same number and does nothing.
    context.automationCount = 3;
    context.grains.outputDb = -6.0f; // the host moved the output
    page.timerCallback();
    EXPECT_EQ (page.calls.count ("syncControls"), syncs + 1);
    EXPECT_DOUBLE_EQ (page.outputDial.getValue(), -6.0);
    page.timerCallback();
    EXPECT_EQ (page.calls.count ("syncControls"), syncs + 1);

    page.onMessage ("took it");
    page.timerCallback();
    EXPECT_EQ (page.message, juce::String ("took it"));
    // Backdated by 7100 ms, just over the 7000 a message stays, instead of waiting that long.
    page.messageTime = juce::Time::getMillisecondCounter() - 7100;
    page.timerCallback();
    EXPECT_TRUE (page.message.isEmpty());

    context.follow = nullptr;
    context.shownStatus.songOpen = true;
    EXPECT_FALSE (page.addButton.isEnabled());
    // Adding needs an open song and a loaded sound. The button doesn't follow these by itself; the
    // tick enables it.
    context.grainsLoaded = true;
    page.timerCallback();
    EXPECT_TRUE (page.addButton.isEnabled());
}

// The drop only starts a load. Its outcome comes through grainLoadDone, and the trims are reset
// there, so a failed load leaves them and the history as they were.
TEST_F (GrainsInputTest, ADropLoadsTheFirstSoundFileAndALoadIsUndoneToTheOldTrim)
{
    const juce::StringArray files{ "/tmp/notes.txt", "/tmp/Pad.WAV", "/tmp/Other.wav" };
    EXPECT_TRUE (page.isInterestedInFileDrag (files));
    EXPECT_FALSE (page.isInterestedInFileDrag ({ "/tmp/notes.txt" }));
    page.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (page.fileOver);
    page.filesDropped (files, 10, 10);
    EXPECT_FALSE (page.fileOver);
    // The text file is skipped and the first sound file wins. The second argument is the tempo: 0
    // for a dropped file, the song's for a track.
    EXPECT_EQ (argsOf ("loadGrainSound").joinIntoString ("|"), "Pad.WAV, 0");

    // Set between the start of the load and its end, so the trims that count are those in place
    // when the load reports back.
    context.grains.trimStart = 0.2f;
    context.grains.trimEnd = 0.6f;
    ASSERT_TRUE (context.grainLoadDone);
    context.grainLoadDone (false);
    EXPECT_EQ (page.message, juce::String ("couldn't play Pad.WAV: WAV, AIFF, FLAC, MP3 and OGG work"));
    EXPECT_FLOAT_EQ (context.grains.trimStart, 0.2f) << "a failed load changes nothing";
    EXPECT_EQ (page.history.size(), 0u);

    page.filesDropped (files, 10, 10);
    // Success opens the trims to the whole sound, 0 to 1, as one undo step. Undo restores 0.2 and
    // 0.6 but starts no third load.
    context.grainLoadDone (true);
    EXPECT_FLOAT_EQ (context.grains.trimStart, 0.0f);
    EXPECT_FLOAT_EQ (context.grains.trimEnd, 1.0f);
    EXPECT_EQ (context.published, context.grains);
    page.undo();
    EXPECT_FLOAT_EQ (context.grains.trimStart, 0.2f);
    EXPECT_FLOAT_EQ (context.grains.trimEnd, 0.6f);
    EXPECT_EQ (context.calls.count ("loadGrainSound"), 2) << "undo loads no sound back";
}

// The two hooks stand in for the search prompt and the popup: the first answers "pad" at once, the
// second keeps the menu and its callback, so the test can choose an item later.
TEST_F (GrainsInputTest, TheLibrarySearchMenuLoadsThePickedSound)
{
    context.libraryPaths = { "/lib/Soft Pad.wav", "/lib/Pad Two.flac" };
    juce::PopupMenu shown;
    std::function<void (int)> pick;
    page.askLibrary = [] (std::function<void (const juce::String&)> search) { search ("pad"); };
    page.showMenu = [&] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        // Copied because the test reads the items after the page's call has returned, when the
        // page's own menu may be gone.
        shown = menu;
        pick = std::move (chosen);
    };
    page.libraryButton.triggerClick();
    // triggerClick only posts a message, so the button's handler runs while messages are pumped.
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (argsOf ("librarySearch").joinIntoString ("|"), "pad, 40");
    ASSERT_TRUE (pick);
    juce::PopupMenu::MenuItemIterator items (shown);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, juce::String ("Soft Pad"));
    // Ids start at 1, so 2 is the second path. Picking 0 is a dismissal and must not start another
    // load.
    pick (2);
    EXPECT_EQ (argsOf ("loadGrainSound").joinIntoString ("|"), "Pad Two.flac, 0");
    pick (0);
    EXPECT_EQ (context.calls.count ("loadGrainSound"), 1);
}

// The menu is built anew at each click, so the second click shows the song that was opened after
// the first.
TEST_F (GrainsInputTest, TheSongMenuOffersTheTracksOnlyWithASong)
{
    std::vector<juce::String> texts;
    std::function<void (int)> pick;
    page.showMenu = [&] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        texts.clear();
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            texts.push_back (items.getItem().text + (items.getItem().isEnabled ? "" : " (off)"));
        pick = std::move (chosen);
    };
    context.follow = nullptr;
    page.songButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (texts, (std::vector<juce::String>{ "Write a song first: then its tracks are here (off)" }));

    juce::TemporaryFile stem (".wav");
    ASSERT_TRUE (stem.getFile().replaceWithText ("x"));
    context.shownStatus.songOpen = true;
    context.shownStatus.trackInfos.resize (2);
    // Assigning the whole entry clears its file, so the path is set after the name. Bass gets no
    // path and is listed as off.
    context.shownStatus.trackInfos[0] = { "Keys" };
    context.shownStatus.trackInfos[0].file = stem.getFile().getFullPathName();
    context.shownStatus.trackInfos[1] = { "Bass" };
    page.songButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (texts, (std::vector<juce::String>{ "Keys", "Bass (off)" }));
    // Item 1 is track 0: the page takes the 1 off again.
    pick (1);
    EXPECT_EQ (page.calls.last ("loadTrack"), juce::String ("0"));
}

// Adds a song whose one track has a stem on disk. What is taken from it goes into a "grains"
// folder inside the test's own folder.
class GrainsTrackTest : public GrainsInputTest
{
protected:
    juce::TemporaryFile folderFile;
    // Initialised from folderFile, so it has to be declared after it. The temporary file lends its
    // unique path to a folder.
    juce::File folder = folderFile.getFile();

    // 20 bars of 8000 samples (240 bpm at 8 kHz), mono: bars 2 to 12 loud, bars 0 and 1 quiet.
    juce::File monoStem()
    {
        folder.createDirectory();
        const auto stem = folder.getChildFile ("Pad stem.wav");
        constexpr int perBar = 8000;
        std::vector<float> audio ((size_t) (20 * perBar), 0.0f);
        for (size_t i = 0; i < audio.size(); ++i)
        {
            const int bar = (int) i / perBar;
            // Bars 2 to 12 are 11 loud bars, of which 8 are kept: first 2, named bars 3-10. The
            // quiet bars are not silent, so the choice has to go by level and not just by sound.
            const float level = bar < 2 ? 0.05f : (bar <= 12 ? 0.5f : 0.0f);
            // At 0.05 radians a sample a bar holds about 64 waves, so each bar's peak comes close
            // to its level.
            audio[i] = level * std::sin (0.05f * (float) i);
        }
        sv::song::WavFileWriter writer (stem, 8000.0, 1, 24);
        const float* channels[] = { audio.data() };
        // finish must have run before anything reads the stem; it is called only if the write
        // succeeded.
        EXPECT_TRUE (writer.write (channels, (int) audio.size()) && writer.finish());
        return stem;
    }

    void openTrack (const juce::File& stem)
    {
        context.follow = nullptr;
        context.shownStatus.songOpen = true;
        context.shownStatus.song.bpm = 240.0;
        context.shownStatus.trackInfos.resize (1);
        context.shownStatus.trackInfos[0].name = "Pad";
        context.shownStatus.trackInfos[0].file = stem.getFullPathName();
        context.folderOf = [this] { return folder; };
    }
};

// The bars from 2 on are copied into a new stereo file, which is then loaded with the song's
// tempo, 240. The original stem is not the file that gets loaded.
TEST_F (GrainsTrackTest, AMonoStemsLoudestStretchIsTakenAsTwoEqualChannels)
{
    openTrack (monoStem());
    page.loadTrack (0);
    // loadTrack returns before the file is ready. grainLoadDone is set once the load has been
    // asked for, so it tells that the new file is complete.
    ASSERT_TRUE (waitFor ([this] { return context.grainLoadDone != nullptr; }));
    EXPECT_EQ (argsOf ("loadGrainSound").joinIntoString ("|"), "Pad (bars 3-10).wav, 240");

    const auto taken = folder.getChildFile ("grains").getChildFile ("Pad (bars 3-10).wav");
    auto reader = sv::audioin::open (taken);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 8000.0);
    // 8 bars of 8000 samples each, with no remainder at either end.
    ASSERT_EQ (reader->lengthInSamples, 8 * 8000);
    juce::AudioBuffer<float> read (2, 8 * 8000);
    reader->read (&read, 0, 8 * 8000, 0, true, true);
    float loudest = 0.0f;
    for (int i = 0; i < read.getNumSamples(); ++i)
    {
        // Compared exactly, since both channels hold the same mono samples; a mix or a gain on one
        // side would differ.
        ASSERT_EQ (read.getSample (0, i), read.getSample (1, i)) << i;
        loudest = std::max (loudest, std::abs (read.getSample (0, i)));
    }
    EXPECT_NEAR (loudest, 0.5f, 0.01f) << "the loud bars, not the quiet ones";

    context.grainLoadDone (true);
    EXPECT_EQ (page.message, juce::String ("took Pad (bars 3-10) from your song"));
    EXPECT_FLOAT_EQ (context.grains.trimEnd, 1.0f);
}

// The name for the taken bars is already used by a file that another track plays. Overwriting it
// would change the song, so the new file gets "(2)" in its name and the old contents stay.
TEST_F (GrainsTrackTest, AFileASongPartPlaysIsNeverReplaced)
{
    const auto stem = monoStem();
    openTrack (stem);
    const auto played = folder.getChildFile ("grains").getChildFile ("Pad (bars 3-10).wav");
    ASSERT_TRUE (played.getParentDirectory().createDirectory());
    ASSERT_TRUE (played.replaceWithText ("a part plays this"));
    context.shownStatus.trackInfos.resize (2);
    context.shownStatus.trackInfos[1].name = "Grains";
    // This path is what marks the file as in use: it belongs to track 1, not to the track being
    // taken.
    context.shownStatus.trackInfos[1].samplePath = played.getFullPathName();

    page.loadTrack (0);
    ASSERT_TRUE (waitFor ([this] { return context.grainLoadDone != nullptr; }));
    EXPECT_EQ (played.loadFileAsString(), juce::String ("a part plays this"));
    const auto args = argsOf ("loadGrainSound");
    ASSERT_EQ (args.size(), 1);
    EXPECT_TRUE (args[0].startsWith ("Pad (bars 3-10)(2).wav")) << args[0];
}

// Three stems that give no stretch of bars: the first two end in a message without a load, the
// third is loaded as the file it is.
TEST_F (GrainsTrackTest, SilentUnreadableAndShortStems)
{
    folder.createDirectory();
    // The writer lives in its own block, so it is gone before the page opens the file.
    const auto silent = folder.getChildFile ("silent.wav");
    {
        std::vector<float> zeros (3 * 8000, 0.0f);
        sv::song::WavFileWriter writer (silent, 8000.0, 1, 16);
        const float* channels[] = { zeros.data() };
        ASSERT_TRUE (writer.write (channels, (int) zeros.size()) && writer.finish());
    }
    openTrack (silent);
    page.loadTrack (0);
    ASSERT_TRUE (waitFor ([this] { return page.message.isNotEmpty(); }));
    EXPECT_EQ (page.message, juce::String ("that track is silent"));
    EXPECT_EQ (context.calls.count ("loadGrainSound"), 0);

    // Without this the next wait would end at once on the message left by the silent track.
    page.message.clear();
    const auto text = folder.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    openTrack (text);
    page.loadTrack (0);
    ASSERT_TRUE (waitFor ([this] { return page.message.isNotEmpty(); }));
    EXPECT_EQ (page.message, juce::String ("couldn't read that track"));

    const auto shortStem = folder.getChildFile ("short.wav");
    {
        std::vector<float> some (4000, 0.25f);
        sv::song::WavFileWriter writer (shortStem, 8000.0, 1, 16);
        const float* channels[] = { some.data() };
        ASSERT_TRUE (writer.write (channels, (int) some.size()) && writer.finish());
    }
    openTrack (shortStem);
    // Set after openTrack, which puts the tempo at 240. The stem's 4000 samples are also the
    // reason no bar can be cut: nothing is copied, and no "grains" folder is made.
    context.shownStatus.song.bpm = 0.0; // 120: a bar is 16000 samples, more than the stem
    page.loadTrack (0);
    ASSERT_TRUE (waitFor ([this] { return context.grainLoadDone != nullptr; }));
    EXPECT_EQ (argsOf ("loadGrainSound").joinIntoString ("|"), "short.wav, 0") << "loaded whole";
    EXPECT_FALSE (folder.getChildFile ("grains").exists());

    // Either index is outside the list of one track and is turned away before any work is
    // launched, so the count stays at the three loads above.
    page.loadTrack (5); // no such track
    page.loadTrack (-1);
    EXPECT_EQ (context.calls.count ("launchCounted"), 3);
}

// Made without the fixture, because the page has to be destroyed while the context is still there
// to be asked.
TEST (GrainsPageLife, GoingEndsEveryNoteAndClearsTheShownFlag)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    // Set by hand, as if the page were on screen, so that the destructor has a flag to clear.
    context.grainsShown = true;
    {
        GrainsPage page (context, theme);
    }
    EXPECT_FALSE (context.grainsShown);
    // The destructor sends an end for each note from 0 to 127 without looking at which are held,
    // so none can go on sounding after the page is gone.
    EXPECT_EQ (context.calls.count ("grainsNote"), 128);
    EXPECT_EQ (context.calls.last ("grainsNote"), juce::String ("127, 0, false"));
}
} // namespace
