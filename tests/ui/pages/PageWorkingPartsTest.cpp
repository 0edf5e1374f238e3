// What the page stand-ins already do for real: the song key boxes and the key change they queue,
// the shared bar window, the section view's AI layer run, the vocal tracks and tiles, the studio's
// drop geometry, the dock's track choice, the layer popup's sources and the default voice.

#include "PageFixture.h"

#include "ui/pages/ArrView.h"
#include "ui/pages/LayerPopup.h"
#include "ui/pages/SongPanel.h"
#include "ui/pages/SongView.h"
#include "ui/pages/StudioView.h"
#include "ui/pages/TrackEditor.h"
#include "ui/pages/VocalsHub.h"
#include "ui/pages/VoiceChip.h"

#include <cmath>

namespace
{
using sv::song::EditOp;
using svtest::PageTest;

void setChoice (SkyvendaleProcessor& p, const char* id, int index)
{
    // The parameter takes values from 0 to 1, so the choice's index is converted first; passing
    // the bare index would be out of range for anything above 1.
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
}

TEST_F (PageTest, KeyBoxesListTheChoicesAndFollowTheirParameters)
{
    juce::ComboBox keyBox, modeBox;
    // Declared after the boxes and so destroyed before them, because an attachment refers to its
    // box until it is gone.
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    setUpKeyBoxes (p, keyBox, modeBox, keyAttachment, modeAttachment);

    // "Auto key" plus the twelve keys, so a box index is the key number plus one: index 12 is B,
    // key 11.
    ASSERT_EQ (keyBox.getNumItems(), 13);
    EXPECT_EQ (keyBox.getItemText (0), "Auto key");
    EXPECT_EQ (keyBox.getItemText (12), "B");
    EXPECT_EQ (modeBox.getItemText (2), "Minor");
    EXPECT_FALSE (keyBox.getWantsKeyboardFocus());
    EXPECT_FALSE (modeBox.getMouseClickGrabsKeyboardFocus());

    setChoice (p, "songkey", 4);
    setChoice (p, "songmode", 2);
    host.pumpMessages (5);
    EXPECT_EQ (keyBox.getSelectedItemIndex(), 4) << "a preset or the host moves the box";
    EXPECT_EQ (modeBox.getText(), "Minor");

    keyBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    // The raw value is the choice's index itself, not the 0 to 1 value the host sees.
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("songkey")->load(), 7);
}

TEST_F (PageTest, AKeyBoxChangeRekeysTheOpenSongAndKeepsTheBoxsOwnHandler)
{
    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    int ownHandler = 0;
    // Set before setUpKeyBoxes, which puts its own work on the same box: the handler must go on
    // running beside it rather than be replaced.
    keyBox.onChange = [&] { ++ownHandler; };
    setUpKeyBoxes (p, keyBox, modeBox, keyAttachment, modeAttachment);
    ownHandler = 0; // the attachment's first update may have run it

    // Without a song nothing is queued.
    keyBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    host.pumpMessages (10);
    EXPECT_EQ (ownHandler, 1);

    // Drums alone: the key change moves no notes, so the job applies it at once.
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("key-change"),
                                     { { "Drums", 4, false, sv::song::PartKind::drums } });
    // D minor, so both the mode and the key have somewhere to move in the steps below.
    s.song.key = 2;
    s.song.minor = true;
    svtest::openIn (p, s);
    // The change is queued and not applied inside the box's callback, so the status is polled with
    // messages pumped in between. It returns as soon as key and mode both match and gives up after
    // 400 polls.
    const auto songReaches = [&] (int key, bool minor)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto status = p.song.getStatus();
            if (status.song.key == key && status.song.minor == minor)
                return true;
            host.pumpMessages (25);
        }
        return false;
    };
    modeBox.setSelectedItemIndex (1, juce::sendNotificationSync); // Major, the key on Auto: the song's D
    EXPECT_TRUE (songReaches (2, false));
    // Index 5 is key 4, as "Auto key" takes index 0. The mode chosen before stays major.
    keyBox.setSelectedItemIndex (5, juce::sendNotificationSync); // E
    EXPECT_TRUE (songReaches (4, false));
    // One call for the key box's change before the song was opened and one for the change to E;
    // the mode box does not run the key box's handler.
    EXPECT_EQ (ownHandler, 2);
}

TEST (SongKeyTarget, AutoTakesTheReferenceThenTheSong)
{
    SkyvendaleProcessor::SongJob::Status status;
    status.song.key = 2;
    status.song.minor = true;
    struct Case
    {
        int key, mode;
        bool reference;
        int expected;
    };
    // The result packs both answers into one number: the key from 0 to 11, plus 12 for minor. A
    // key index of 1 to 12 means key 0 to 11, and 0 means Auto; a mode of 0 is Auto, 1 major and 2
    // minor. So { 6, 0 } is key 5 with the song's minor: 5 + 12 = 17. Key and mode fall back
    // separately, so one can be chosen while the other is taken from the reference or the song.
    const Case cases[] = {
        { 0, 0, false, 14 },  // the song's D minor
        { 1, 1, false, 0 },   // C major
        { 12, 2, false, 23 }, // B minor
        { 0, 1, false, 2 },   // the song's key, major
        { 6, 0, false, 17 },  // F, the song's minor
        { 0, 0, true, 9 },    // the reference's A major
        { 2, 0, true, 1 },    // C#, the reference's major
    };
    for (const auto& c : cases)
    {
        status.reference.valid = c.reference;
        // The reference's key is filled in for every case, so the cases without a reference also
        // show that it is ignored while valid is false.
        status.reference.key = 9;
        status.reference.minor = false;
        EXPECT_EQ (songKeyTarget (c.key, c.mode, status), c.expected) << c.key << " " << c.mode << " " << c.reference;
    }
}

TEST (ArrView, MapsBarsAndClampsTheWindowToTheSong)
{
    struct Case
    {
        double first, visible;
        int songBars;
        double bar;
        float x;
    };
    // The expected x is 10 + (bar - first) / visible x 160, after the window is clamped. For { 14,
    // 4 } in 16 bars the first bar can be at most 16 - 4 = 12, so bar 12 sits at the left edge, x
    // 10. For { 4, 8 } bar 8 is halfway: 10 + 4 / 8 x 160 = 90.
    const Case cases[] = {
        { 0, 0, 16, 0, 10.0f },                            // a fresh window shows the whole song
        { 0, 0, 16, 16, 170.0f }, { 0, 40, 16, 8, 90.0f }, // more bars than the song: the whole song
        { -3, 4, 16, 0, 10.0f },                           // a first bar below 0 reads as 0
        { 14, 4, 16, 12, 10.0f },                          // past the end: the last 4 bars
        { 4, 8, 16, 8, 90.0f },   { 0, 0, 0, 1, 170.0f },  // an empty song counts as one bar
    };
    for (const auto& c : cases)
    {
        ArrView v;
        // The fields are written directly, so they can hold a window the song doesn't have. The
        // clamping must therefore happen when the window is read, against the song length passed
        // in, and xOf and barAt must agree on it to be each other's inverse.
        v.firstBar = c.first;
        v.visibleBars = c.visible;
        EXPECT_FLOAT_EQ (v.xOf (c.bar, 10.0f, 160.0f, c.songBars), c.x) << c.first << " " << c.visible;
        EXPECT_NEAR (v.barAt (c.x, 10.0f, 160.0f, c.songBars), c.bar, 1e-5);
    }
    ArrView v;
    // With the width taken as 1, x 50 lies 50 whole windows to the right: 50 x 16 = 800. The
    // result is finite but not limited to the song's length.
    EXPECT_NEAR (v.barAt (50.0f, 0.0f, 0.0f, 16), 16 * 50.0, 1e-9) << "a zero-width view divides by one pixel";
}

TEST (ArrView, ZoomKeepsTheAnchorAndStaysWithinTwoBarsAndTheSong)
{
    ArrView v;
    int changes = 0;
    v.onChange = [&] { ++changes; };
    // The stored width of 0 counts as all 16 bars, so half of it is 8. Bar 8 stood in the middle
    // of the view and has to stay there, which puts the first bar at 8 - 8 / 2 = 4.
    v.zoomAbout (0.5, 8.0, 16); // 8 bars about bar 8: 4..12
    EXPECT_DOUBLE_EQ (v.visibleBars, 8.0);
    EXPECT_DOUBLE_EQ (v.firstBar, 4.0);
    EXPECT_FLOAT_EQ (v.xOf (8.0, 0.0f, 100.0f, 16), 50.0f) << "the anchor stays where it was";
    // 8 x 0.01 would be 0.08 bars, so the lower limit of 2 applies.
    v.zoomAbout (0.01, 8.0, 16);
    EXPECT_DOUBLE_EQ (v.visibleBars, 2.0) << "never fewer than 2 bars";
    // 2 x 100 is more than the song has. Storing 0 instead of 16 lets the window keep meaning the
    // whole song when its length changes.
    v.zoomAbout (100.0, 8.0, 16);
    EXPECT_DOUBLE_EQ (v.visibleBars, 0.0) << "the whole song is stored as 0";
    EXPECT_DOUBLE_EQ (v.firstBar, 0.0);
    EXPECT_EQ (changes, 3);

    // In a song shorter than the two-bar minimum the song's length wins, so there is nothing to
    // zoom into.
    ArrView one;
    one.zoomAbout (0.1, 0.0, 1);
    EXPECT_DOUBLE_EQ (one.visibleBars, 0.0) << "a one-bar song shows its one bar";
}

TEST (ArrView, TheWheelZoomsWithCommandScrollsSidewaysAndLeavesVerticalToTheCaller)
{
    juce::Component view;
    view.setSize (200, 100);
    // Only the modifiers and x matter to these checks; x 50 is the middle of the 100 px wide range
    // given to the wheel calls below.
    const auto event = [&] (juce::ModifierKeys mods, float x)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 1.0f, 0, 0, 0, 0, &view, &view,
                                 juce::Time::getCurrentTime(), { x, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    };
    const auto wheel = [] (float dx, float dy)
    {
        juce::MouseWheelDetails w{};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isSmooth = false;
        return w;
    };
    ArrView v;
    int changes = 0;
    v.onChange = [&] { ++changes; };

    // The return value says whether the wheel was used, not whether anything moved. A window over
    // the whole song has no room to scroll, so the callback stays silent.
    EXPECT_TRUE (v.wheel (event ({}, 50), wheel (0.5f, 0.0f), 0, 100, 16)) << "the whole song shown: used, unchanged";
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (v.wheel (event ({}, 50), wheel (0.0f, 0.5f), 0, 100, 16)) << "vertical: the caller's";

    EXPECT_TRUE (v.wheel (event (juce::ModifierKeys::commandModifier, 50), wheel (0.0f, 0.25f), 0, 100, 16));
    // The zoom factor is exp (-2.4 x deltaY): for 0.25 that is exp (-0.6), about 0.549, so 16 bars
    // become about 8.78. Bar 8 is under the mouse in the middle, so the window starts near 3.61.
    EXPECT_NEAR (v.visibleBars, 16 * std::exp (-2.4 * 0.25), 1e-4) << "wheel up shows fewer bars";
    EXPECT_NEAR (v.barAt (50, 0, 100, 16), 8.0, 1e-4) << "about the bar under the mouse";

    const double first = v.firstBar, shown = v.visibleBars;
    EXPECT_TRUE (v.wheel (event ({}, 50), wheel (-0.1f, 0.0f), 0, 100, 16));
    // A negative deltaX moves towards the song's start: 0.6 x 0.1 x 8.78 is about 0.53 bars, from
    // 3.61 to 3.08. That stays above 0, so no clamping hides the amount.
    EXPECT_NEAR (v.firstBar, first - 0.6 * 0.1 * shown, 1e-4) << "one unit of travel moves the window by 0.6 of its width";
    // The same -0.1, now vertical with Shift, moves the window the opposite way and so brings it
    // back to where it was before the sideways scroll.
    EXPECT_TRUE (v.wheel (event (juce::ModifierKeys::shiftModifier, 50), wheel (0.0f, -0.1f), 0, 100, 16));
    EXPECT_NEAR (v.firstBar, first, 1e-4) << "Shift turns a vertical wheel into a sideways scroll";
    // One zoom and two scrolls; the first two wheel events added nothing.
    EXPECT_EQ (changes, 3);
}

TEST_F (PageTest, TheSectionViewFollowsTheSongAndRunsItsAiLayerOverOneRun)
{
    SongView view (p);
    std::vector<std::pair<int, int>> runs;
    view.onAiLayer = [&] (int first, int count) { runs.push_back ({ first, count }); };
    // Called directly, without the button, while the view has no sections: there is no run to
    // report, so the callback must not fire.
    view.aiLayerClicked();
    EXPECT_TRUE (runs.empty()) << "no sections yet";

    openSong ("ai-layer");
    // Made visible first, so that the check after refresh shows refresh hiding it and not just a
    // hidden starting state.
    view.aiLayerButton.setVisible (true);
    // The sections are copied into shape here; until then the view still has none, although the
    // song is open.
    view.refresh();
    ASSERT_EQ (view.shape.size(), 3u);
    // The section is called "verse 2" in the song, so the shown name leaves out the number.
    EXPECT_EQ (view.shownName (2), "verse");
    EXPECT_EQ (view.shape[1].bars, 4);
    EXPECT_FALSE (view.aiLayerButton.isVisible()) << "refresh hides the AI layer button";

    struct Case
    {
        std::set<int> picked;
        int selected;
        bool edited, rebuilding;
        std::vector<std::pair<int, int>> expected;
    };
    // Each expected pair is the first section and a count. A run has no gaps: picking 0 and 2
    // gives 2 - 0 + 1 = 3 sections, with the unpicked 1 included. Picked sections win over the
    // selected one, which counts only when none are picked. While edited or rebuilding is set,
    // nothing may be sent even with a pick.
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
        runs.clear();
        view.picked = c.picked;
        view.selected = c.selected;
        view.edited = c.edited;
        view.rebuilding = c.rebuilding;
        // The button is hidden since the refresh, but triggerClick doesn't need it to be visible.
        // The click arrives through a posted message, hence the pump before the comparison.
        view.aiLayerButton.triggerClick();
        host.pumpMessages (5);
        EXPECT_EQ (runs, c.expected);
    }
}

TEST_F (PageTest, StudioAnswersDropsWithAudioTracksAndBarsUnderX)
{
    openSong ("studio");
    StudioView studio (p);
    studio.setSize (1024 + 324, 400); // lanes 1024 px wide from x 310
    EXPECT_TRUE (studio.isAudioTrack (1));
    EXPECT_FALSE (studio.isAudioTrack (0));
    EXPECT_FALSE (studio.isAudioTrack (3)) << "\"vocal chops\" is a MIDI track";
    // -1 and 4 lie just outside the song's four tracks and have to answer false rather than be
    // used as an index.
    EXPECT_FALSE (studio.isAudioTrack (-1));
    EXPECT_FALSE (studio.isAudioTrack (4));
    // The x is halfway along the 1024 px lanes, and half of 12 bars is 6.
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0) << "the whole 12-bar song without a window";

    ArrView window;
    window.firstBar = 4;
    window.visibleBars = 4;
    studio.bars = &window;
    // A window over bars 4 to 8 also has bar 6 in its middle, so this check alone can't tell it
    // from the whole song. The left edge below does: it is bar 4 with the window and would be bar
    // 0 without.
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0);
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f), 4.0);

    // The rows are built from the song's tracks, one for each of the four, and rowOfTrack leads
    // from a track's index back to its row.
    studio.buildRows();
    EXPECT_EQ (studio.rows.size(), 4u);
    EXPECT_EQ (studio.rowOfTrack[2], 2);
}

TEST_F (PageTest, TheDockOpensTracksClampedAndStopsTheLoopOnlyForAnotherTrack)
{
    openSong ("dock");
    TrackEditor dock (p, theme);
    EXPECT_EQ (dock.dockTab, -1);
    EXPECT_TRUE (dock.bigDrums);
    EXPECT_TRUE (dock.bigNotes);
    dock.select (2);
    EXPECT_EQ (dock.track, 2);
    // Opening track 2 is a change of track, so it stops the loop once. The repeated select below
    // must leave the count at 1, or a second click on the open track would cut the playback.
    EXPECT_EQ (dock.drumGrid.calls.count ("stopLoop"), 1);
    dock.select (2);
    EXPECT_EQ (dock.drumGrid.calls.count ("stopLoop"), 1) << "the open track again keeps the loop";
    // The song's tracks are 0 to 3, so 40 opens the last and -5 the first. The log keeps the -5 as
    // it was passed, before clamping.
    dock.select (40);
    EXPECT_EQ (dock.track, 3);
    dock.select (-5);
    EXPECT_EQ (dock.track, 0);
    EXPECT_EQ (dock.calls.last ("select"), "-5");
}

TEST_F (PageTest, TheHubFindsVocalsAndItsVoiceTilesNeedTheVoiceFeatures)
{
    openSong ("hub");
    VocalsHub hub (p, theme);
    // Track 3, "vocal chops", counts as a vocal here, although the studio view doesn't take it for
    // an audio track: the two questions have separate answers.
    EXPECT_EQ (hub.vocalTracks(), (std::vector<int>{ 1, 3 }));
    ASSERT_EQ (hub.tiles.size(), 6);
    EXPECT_EQ (hub.tiles[0]->title, "Draw & sing");
    EXPECT_EQ (hub.tiles[5]->title, "Hard-tune my vocal");

    std::vector<int> views;
    bool voiceOn = false;
    hub.onVoicePage = [&] (int view) { views.push_back (view); };
    // The flag is captured by reference and asked for again at each click, so switching it below
    // takes effect without setting up the hub again.
    hub.isVoiceOn = [&] { return voiceOn; };
    const auto click = [&] (int tile)
    {
        auto* t = hub.tiles[tile];
        // The tile gets a size so that the release at (5, 5) falls inside it.
        t->setSize (100, 60);
        t->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0, t, t,
                                      juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    };
    click (0);
    EXPECT_TRUE (views.empty());
    voiceOn = true;
    click (0);
    click (1);
    click (2);
    // Three clicks with the voice features on give two views, so one of these tiles doesn't report
    // a voice page.
    EXPECT_EQ (views, (std::vector<int>{ 1, 2 }));
    // All four clicks are recorded, including the first one, which opened nothing because the
    // voice features were off.
    EXPECT_EQ (hub.calls.count ("tile"), 4);
}

TEST_F (PageTest, TheLayerPopupOffersTheMelodicTracksAndPrefersKeys)
{
    openSong ("popup");
    sv::ai::LayerPopup popup (p, theme, 0, 3, nullptr);
    // The new part plus two of the four tracks: the drums and "vocal chops" are not offered as a
    // source of notes.
    ASSERT_EQ (popup.notesSource.getNumItems(), 3);
    EXPECT_EQ (popup.notesSource.getItemText (0), "a new part, written on your chords (in key)");
    EXPECT_EQ (popup.notesSource.getItemText (1), "the notes of Keys");
    EXPECT_EQ (popup.notesSource.getItemText (2), "the melody you sang in vocal (lead)");
    // A track's item id is 100 plus its index, so the lead vocal, track 1, has 101 and Keys, track
    // 0, has 100. The id tells the track even though the list skips some of them.
    EXPECT_EQ (popup.notesSource.getItemId (2), 101);
    EXPECT_EQ (popup.notesSource.getSelectedId(), 100) << "the keys track is picked first";
    // Nothing here has called setMode, so the popup picks mode 0 itself while it is being built.
    EXPECT_EQ (popup.calls.last ("setMode"), "0");
}

TEST (DefaultVoice, FirstChoiceThenSecondThenTheListsFirst)
{
    const juce::StringArray voices{ "anna", "bo" };
    // "bo" is taken although "anna" comes first in the list: the caller's choices outrank the
    // list's order. A choice that isn't in the list is passed over, and an empty list gives an
    // empty name, never a voice that isn't offered.
    EXPECT_EQ (sv::voice::defaultVoice (voices, "bo", "anna"), "bo");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "anna"), "anna");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "dee"), "anna");
    EXPECT_EQ (sv::voice::defaultVoice ({}, "cy", "dee"), "");
}
} // namespace
