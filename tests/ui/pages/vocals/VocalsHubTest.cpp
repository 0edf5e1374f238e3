// The vocals hub over the processor's song job: one row per vocal with the buttons its track earns,
// each acting on its own track, no rebuild while the vocals stay the same, the tiles' actions with and
// without the voice features, the files they choose, the panels it opens, and its drawing with the
// rows' waveforms.

#include "ui/pages/PageFixture.h"

#include "support/AudioFixtures.h"
#include "ui/pages/vocals/VocalPanel.h"
#include "ui/pages/vocals/VocalsHub.h"

#include <set>

namespace
{
using svtest::PageTest;

/** Releases the mouse inside tile, as a click ends. */
void click (HubTile& t)
{
    // Tiles of a hub that was never given a size are 0 wide, and the release at (5, 5) would fall
    // outside them. 100 by 60 puts it inside.
    if (t.getWidth() == 0)
        t.setSize (100, 60);
    // Calls the handler directly, without the message loop. JUCE's own filtering of disabled
    // components is passed by as well, so the tile has to check its enabled state itself.
    t.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0, &t, &t,
                                 juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
}

/** Pumps the message loop until done says so or about two seconds passed. */
template <typename Done> bool pumpUntil (Done done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

/** A hub whose message boxes, choosers and outside openings are recorded, never shown. */
struct RecordingHub
{
    RecordingHub (sv::ui::PageContext& context, const sv::ui::Theme*& theme) : hub (context, theme)
    {
        // The callbacks capture this, so a RecordingHub must stay where it was built: a copy or a
        // move would leave them writing to the old object.
        hub.showBox = [this] (const sv::ui::hub::HelperBox& box, std::function<void (int)> done)
        {
            // Records the message's first sentence without its full stop, then the buttons, as in
            // "text [OK]". The box stays unanswered until a test calls answer with a button
            // number.
            boxes.add (box.message.upToFirstOccurrenceOf (".", false, false) + " [" + box.buttons.joinIntoString ("|") + "]");
            answer = std::move (done);
        };
        // The chooser is never launched; a test plays the person by calling chosen with a file.
        hub.choose = [this] (juce::FileChooser&, std::function<void (const juce::File&)> done) { chosen = std::move (done); };
        hub.openOutside = [this] (const juce::String& what) { opened.add (what); };
    }

    VocalsHub hub;
    juce::StringArray boxes, opened;
    std::function<void (int)> answer;
    std::function<void (const juce::File&)> chosen;
};

TEST_F (PageTest, TheHubFindsVocalsAndItsVoiceTilesNeedTheVoiceFeatures)
{
    openSong ("hub");
    RecordingHub recording (context, theme);
    auto& hub = recording.hub;
    // The vocals are found from the song's status alone, before any row has been built.
    EXPECT_EQ (hub.vocalTracks(), (std::vector<int>{ 1, 3 }));
    ASSERT_EQ (hub.tiles.size(), 6);
    EXPECT_EQ (hub.tiles[0]->title, "Draw & sing");
    EXPECT_EQ (hub.tiles[5]->title, "Hard-tune my vocal");
    EXPECT_EQ (hub.tiles[3]->getTooltip(), "Your own vocal (a WAV or AIFF) chopped into a catchy hook for this song");

    // Without the voice features (this machine: no Apple Silicon) both voice tiles explain, with one OK.
    click (*hub.tiles[0]);
    click (*hub.tiles[1]);
    EXPECT_TRUE (argsOf ("showVocalTab").isEmpty());
    const juce::String explained = "The voice helper needs a Mac with Apple Silicon (M1 or later) [OK]";
    EXPECT_EQ (recording.boxes, (juce::StringArray{ explained, explained }));
    // Answers the latest box with its single button.
    recording.answer (1);
    EXPECT_TRUE (recording.opened.isEmpty()) << "OK opens nothing where the helper can't run";

    // With them: Draw & sing opens; Create with AI only once the helper is connected.
    context.voice = true;
    click (*hub.tiles[0]);
    click (*hub.tiles[1]);
    EXPECT_EQ (argsOf ("showVocalTab"), juce::StringArray ("1"));
    // Draw & sing opened its tab without a box, so the third box is Create with AI's, still
    // waiting for the helper.
    EXPECT_EQ (recording.boxes.size(), 3);
    context.helper.connected = true;
    ++context.helper.counter;
    click (*hub.tiles[1]);
    EXPECT_EQ (argsOf ("showVocalTab"), (juce::StringArray{ "1", "2" })) << "Draw & sing, then Create with AI";
    EXPECT_EQ (recording.boxes.size(), 3);

    // "Vocal chops" queues the chops edit on track 0.
    click (*hub.tiles[2]);
    EXPECT_EQ (argsOf ("queueTrackEdit"), juce::StringArray (juce::String ("0, ") + juce::String ((int) sv::song::EditOp::addVocalChops)));
    // Each click on an enabled tile counts, even one that ended in a box: two without the voice
    // features, two with them, one once connected and one for the chops make six.
    EXPECT_EQ (hub.calls.count ("tile"), 6);

    // Without a song every tile is disabled and does nothing.
    context.follow = nullptr;
    context.shownStatus = {};
    // The tiles take their enabled state from tick, so the missing song shows on them only after
    // this call.
    hub.tick();
    click (*hub.tiles[0]);
    click (*hub.tiles[2]);
    EXPECT_EQ (hub.calls.count ("tile"), 6);
}

TEST_F (PageTest, TheFileTilesAddOnlyAnExistingFile)
{
    openSong ("hub files");
    RecordingHub recording (context, theme);
    auto& hub = recording.hub;
    const auto folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("hub files");
    const auto take = folder.getChildFile ("my take.wav");
    ASSERT_TRUE (sv::test::writeTestWav (take, sv::test::sine (220.0, 48000.0, 4800), 48000.0));

    // One trip through a file tile: which tile is clicked, what the chooser answers and what is
    // queued after it.
    struct Case
    {
        int tile;
        juce::File file;
        juce::String call; // the call queued, empty for none
    };
    const Case cases[] = {
        { 3, {}, {} },     // cancelled
        { 3, folder, {} }, // a folder
        { 4, folder.getChildFile ("gone.wav"), {} },
        { 3, take, "addChopHookFrom (my take.wav)" },
        { 4, take, "addTunedVocal (my take.wav, false)" },
        { 5, take, "addTunedVocal (my take.wav, true)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Clears the context's calls so that each case sees just its own. The hub's calls are
        // kept, because the chooser titles are read after the loop.
        context.calls.clear();
        click (*hub.tiles[c.tile]);
        // The hub has to hold the chooser in a member: a JUCE chooser works asynchronously and
        // must outlive the click that opened it.
        ASSERT_NE (hub.chooser, nullptr);
        ASSERT_TRUE (recording.chosen != nullptr);
        recording.chosen (c.file);
        juce::StringArray queued;
        // Other context calls may be recorded too; the filter keeps those whose name starts with
        // "add".
        for (const auto& call : context.calls.all())
            if (call.name.startsWith ("add"))
                queued.add (call.name + " (" + call.args + ")");
        EXPECT_EQ (queued, c.call.isEmpty() ? juce::StringArray() : juce::StringArray (c.call));
    }
    juce::StringArray titles;
    for (const auto& line : hub.calls.lines())
        if (line.startsWith ("chooseFile"))
            titles.add (line);
    // There is one title per case, in the table's order: entry 0 comes from tile 3, entry 2 from
    // tile 4 and entry 5 from tile 5.
    EXPECT_EQ (titles[0], "chooseFile (Your vocal: it becomes a chop hook for this song)");
    EXPECT_EQ (titles[2], "chooseFile (Your vocal: tuned to the song's key)");
    EXPECT_EQ (titles[5], "chooseFile (Your vocal: tuned hard to the song's key)");
    // The chooser itself has no result, as it never ran, so the queued files came through the
    // callback's argument.
    EXPECT_TRUE (hub.chooser->getResult() == juce::File());

    // A chooser answering after the hub went does nothing.
    auto late = recording.chosen;
    context.calls.clear();
    {
        // This hub lives only inside the braces. Its callback is copied out first and called after
        // the hub is destroyed, so it must notice that the hub has gone before touching it.
        RecordingHub gone (context, theme);
        click (*gone.hub.tiles[3]);
        late = gone.chosen;
    }
    late (take);
    EXPECT_EQ (context.calls.count ("addChopHookFrom"), 0);
}

TEST_F (PageTest, TheVoiceBoxStoresTheVoiceThePersonPicks)
{
    VocalsHub hub (context, theme);
    hub.voiceBox.addItem ("Veskar_Sing", 1);
    hub.voiceBox.addItem ("Other", 2);
    // The synchronous notification runs the box's change handler before the next line reads the
    // setting.
    hub.voiceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Other");
    // Emptying the box also notifies, and that must not overwrite the person's choice with an
    // empty name.
    hub.voiceBox.setText ({}, juce::sendNotificationSync);
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Other") << "an empty box keeps the saved voice";
    EXPECT_TRUE (hub.getButton.getTooltip().startsWith ("Brakkensol Voice's page at "));
    EXPECT_TRUE (hub.getButton.getTooltip().endsWith (": what it does, and the download"));
    EXPECT_TRUE (VocalsHub::helperPage().endsWith ("/voices#helper"));
}

TEST_F (PageTest, APanelCoversTheEditorAndANewOneReplacesIt)
{
    openSong ("hub panels");
    // Declared before the hub so that it is destroyed after it: the hub and its panel are children
    // of this component.
    juce::Component editor;
    editor.setSize (1000, 700);
    context.panelHost = &editor;
    VocalsHub hub (context, theme);
    editor.addAndMakeVisible (hub);

    // The first argument picks the kind of panel and the second the track: 0 gives a VocalPanel, 1
    // the chop pads.
    hub.open (0, 1);
    auto* chain = dynamic_cast<VocalPanel*> (hub.panel.get());
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->track, 1);
    EXPECT_EQ (chain->getParentComponent(), &editor);
    EXPECT_EQ (chain->getBounds(), editor.getLocalBounds());
    // JUCE draws children in order, so the last one is in front.
    EXPECT_EQ (editor.getIndexOfChildComponent (chain), editor.getNumChildComponents() - 1) << "in front";
    // A copy, because the next open deletes this panel together with its own onClose.
    const auto closeFirst = chain->onClose;

    hub.open (0, 1);
    auto* second = dynamic_cast<VocalPanel*> (hub.panel.get());
    ASSERT_NE (second, nullptr);
    // The first panel must be gone by now; with both still there the count would be 3.
    EXPECT_EQ (editor.getNumChildComponents(), 2) << "the hub and the one panel: the first went";

    // The first panel's late close leaves the second; the second's own close removes it, posted.
    closeFirst();
    // A condition that is never met pumps for the full two seconds, giving a wrongly posted close
    // time to run before the panel is checked.
    pumpUntil ([] { return false; });
    ASSERT_EQ (hub.panel.get(), second);
    second->onClose();
    // The close comes from the panel's own code, so the hub posts the removal. Deleting the panel
    // here would destroy the function that is still running.
    EXPECT_NE (hub.panel, nullptr) << "never deleted inside its own callback";
    EXPECT_TRUE (pumpUntil ([&] { return hub.panel == nullptr; }));
    EXPECT_EQ (editor.getNumChildComponents(), 1);

    // The chop pads open as the other pad panels do, through the editor's opener.
    hub.open (1, 3);
    EXPECT_TRUE (context.calls.lines().contains ("openTrackPanel (1, 3)")) << context.calls.lines().joinIntoString (" ");

    // Without an editor the panel goes over the hub's top-level component.
    context.panelHost = nullptr;
    // The hub is a child of the editor, so its top-level component is that same editor, though the
    // context no longer names it.
    hub.open (2, 1);
    EXPECT_EQ (hub.panel->getParentComponent(), &editor);
    hub.panel.reset();
    editor.removeChildComponent (&hub);
}

TEST_F (PageTest, TheHubBuildsARowPerVocalAndKeepsItWhileTheVocalsStay)
{
    openSong ("hub rows");
    VocalsHub hub (context, theme);
    hub.setSize (900, 600);
    // Drops what the constructor and setSize recorded, so the list checked below starts with
    // rebuild.
    hub.calls.clear();

    hub.rebuild();
    ASSERT_EQ (hub.rows.size(), 2u);
    EXPECT_EQ (hub.rows[0]->track, 1);
    EXPECT_EQ (hub.rows[1]->track, 3);
    EXPECT_TRUE (hub.rowsKey.endsWith ("1"));
    for (const auto& row : hub.rows)
    {
        EXPECT_EQ (row->chainButton.getParentComponent(), &hub);
        EXPECT_EQ (row->tuneButton.getParentComponent(), nullptr) << "untuned: no Auto-tune, not even hidden in the hub";
    }
    // Only track 3 earns the pads button. A button that isn't earned has no parent at all, so
    // making the hub's children visible can't bring it up.
    EXPECT_EQ (hub.rows[1]->padsButton.getParentComponent(), &hub);
    EXPECT_EQ (hub.rows[0]->padsButton.getParentComponent(), nullptr);

    hub.showMenu = [] (juce::PopupMenu, juce::Component&, std::function<void (int)>) {}; // no menu window in a test
    hub.rows[0]->chainButton.onClick();
    hub.rows[1]->padsButton.onClick();
    hub.rows[1]->studioButton.onClick();
    hub.rows[0]->stackButton.onClick();
    // The resized entry after rebuild shows that new rows are laid out at once, at the current
    // size. The studio button is missing here because it goes straight to the context, checked
    // next.
    EXPECT_EQ (hub.calls.lines().joinIntoString (" "), "rebuild () resized (900, 600) open (0, 1) open (1, 3) showStackMenu (1)");
    EXPECT_EQ (argsOf ("openTrackInStudio"), juce::StringArray ("3"));

    const auto* first = hub.rows[0].get();
    // False means nothing was rebuilt. Keeping the same row objects matters because replacing them
    // would delete the buttons a person may be pressing.
    EXPECT_FALSE (hub.rebuild (p.song.getStatus()));
    EXPECT_EQ (hub.rows[0].get(), first);

    hub.tick();
    // All six are enabled, the voice tiles too, although the voice features are off: a click on
    // those has to explain what is needed.
    for (auto* tile : hub.tiles)
        EXPECT_TRUE (tile->isEnabled());
    EXPECT_FALSE (hub.chip.isVisible()) << "no voice features: never connected";
    EXPECT_FALSE (hub.getButton.isVisible() || hub.openButton.isVisible());
    EXPECT_EQ (context.calls.count ("wakeVoiceHelper"), 0) << "the helper is not asked for";
}
} // namespace

namespace
{
using svtest::PageTest;

/** The hub painted into an image of its size. */
juce::Image painted (VocalsHub& hub)
{
    juce::Image image (juce::Image::ARGB, hub.getWidth(), hub.getHeight(), true);
    juce::Graphics g (image);
    // Calls paint itself, so the image holds the hub's own drawing without its child buttons and
    // tiles.
    hub.paint (g);
    return image;
}

/** How many pixels of area are close to colour (each channel within 24). */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // JUCE gives each channel as an unsigned byte, which is widened to int before the
            // subtraction, so a negative difference is safe to pass to abs. Alpha is not compared.
            if (std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24 &&
                std::abs (c.getBlue() - colour.getBlue()) < 24)
                ++count;
        }
    return count;
}

TEST_F (PageTest, TheHubDrawsItsRowsPillAndStatus)
{
    openSong ("hub paint");
    VocalsHub hub (context, theme);
    hub.setSize (1600, 1000);
    hub.rebuild();
    ASSERT_EQ (hub.rows.size(), 2u);
    // Kept from before any status or row is changed, as the two-row picture the pill is measured
    // on later.
    const auto withRows = painted (hub);

    // Red for a failure, the accent for any other news, in the status line at the bottom.
    const juce::Rectangle<int> line (22, 1000 - 34, 400, 20);
    // Text edges are blended with the background, so the checks ask for more than 20 near pixels
    // instead of an exact count. The news must have none of this red.
    const juce::Colour red (0xFFFF8F8F);
    hub.status = "Couldn't make the stack: no notes";
    EXPECT_GT (pixelsNear (painted (hub), line, red), 20);
    hub.status = "Made the stack";
    const auto news = painted (hub);
    EXPECT_EQ (pixelsNear (news, line, red), 0);
    EXPECT_GT (pixelsNear (news, line, theme->accentLight), 20);

    // One row: a narrower pill (1 VOCAL) than two rows' (2 VOCALS).
    const auto pillWidth = [&] (const juce::Image& image)
    {
        // Walks one line of pixels at y 32 and remembers the last x that differs from the pixel at
        // x 150. The result is the pill's right edge, or 0 when nothing differs between 162 and
        // 319.
        int right = 0;
        for (int x = 162; x < 320; ++x)
            if (image.getPixelAt (x, 32) != image.getPixelAt (150, 32))
                right = x;
        return right;
    };
    const int two = pillWidth (withRows);
    // Takes a row away without a rebuild, so the pill must count the rows as they are when
    // painting.
    hub.rows.pop_back();
    const int one = pillWidth (painted (hub));
    EXPECT_GT (one, 162);
    EXPECT_LT (one, two);
    hub.rows.clear();
    EXPECT_LE (pillWidth (painted (hub)), 162) << "no rows, no pill";

    // The drawing is kept while what it shows stays, and made anew when something changes.
    const int builds = hub.drawing.builds();
    painted (hub);
    // A second paint with the same content reuses the kept drawing. A status change must add
    // exactly one build, so whatever the hub draws has to be part of what the cache compares.
    EXPECT_EQ (hub.drawing.builds(), builds);
    hub.status = "Made another stack";
    painted (hub);
    EXPECT_EQ (hub.drawing.builds(), builds + 1);
}

TEST_F (PageTest, ARowsLaneDrawsItsWaveformOnceTheEnvelopeIsRead)
{
    openSong ("hub lane");
    VocalsHub hub (context, theme);
    hub.setSize (1600, 1000);
    hub.rebuild();
    ASSERT_FALSE (hub.rows.empty());
    const auto file = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("hub lane").getChildFile ("lead.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, sv::test::sine (110.0, 48000.0, 48000, 1, 0.8f), 48000.0));
    // Leaves a single row, so that each launch counted below belongs to the file this test put
    // there.
    hub.rows.resize (1); // the other row's stem would be read too
    auto& row = *hub.rows[0];
    row.file = file.getFullPathName();
    // Comparisons stay inside the lane, so changes elsewhere in the hub are not counted.
    const auto lane = sv::ui::hub::laneOf (row.area);
    ASSERT_FALSE (lane.isEmpty());
    // Counts the lane's pixels that differ between two pictures in any way, however slightly.
    const auto changed = [&] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = lane.getY(); y < lane.getBottom(); ++y)
            for (int x = lane.getX(); x < lane.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    // The reader waits until the test lets it run.
    std::vector<std::function<void()>> held;
    context.launcher = [&held] (std::function<void()> work)
    {
        // Stores the work and returns true, as a launcher that accepted it, though nothing has run
        // yet. The hub must therefore treat the read as under way.
        held.push_back (std::move (work));
        return true;
    };
    const auto runHeld = [&held]
    {
        // The exchange empties the list before anything starts, so each piece of work runs once.
        // It runs on its own thread, as a real worker would, and not on the message thread that
        // paints.
        for (auto& work : std::exchange (held, {}))
            juce::Thread::launch (std::move (work));
    };

    // This first paint asks for the envelope and returns without waiting for it, which leaves the
    // picture of an empty lane.
    const auto empty = painted (hub);
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "read on a counted worker";
    // The second paint comes while the read is still held. It must find the request already made
    // and not launch another.
    EXPECT_EQ (changed (empty, painted (hub)), 0) << "nothing drawn before the envelope is read";
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "one read per file version";
    runHeld();
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            // The worker writes the peaks from its own thread, so they are read under their lock.
            // The name held means the lock here and hides the list of work outside.
            const std::scoped_lock held (hub.waves->lock);
            return hub.waves->peaks.count (sv::ui::hub::waveKey (file)) > 0;
        }));
    const auto drawn = painted (hub);
    // The bound asks for more than 8 changed pixels per column on average, out of bars reaching at
    // most 7 pixels up and 7 down from the middle.
    EXPECT_GT (changed (empty, drawn), lane.getWidth() * 8) << "a full sine fills the lane's middle";
    // Two probes in the centre column: 9 pixels below the lane's top lies within a bar, while 1
    // pixel below it lies beyond the tallest bar and must stay as it was.
    EXPECT_NE (drawn.getPixelAt (lane.getCentreX(), lane.getY() + 9), empty.getPixelAt (lane.getCentreX(), lane.getY() + 9));
    EXPECT_EQ (drawn.getPixelAt (lane.getCentreX(), lane.getY() + 1), empty.getPixelAt (lane.getCentreX(), lane.getY() + 1))
        << "bars 7 pixels each side of the middle at most";

    // An unreadable file gets zeros: no bars, and it is not read again.
    auto broken = file.getSiblingFile ("broken.wav");
    broken.replaceWithText ("not audio");
    row.file = broken.getFullPathName();
    painted (hub);
    runHeld();
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            const std::scoped_lock held (hub.waves->lock);
            // A failed read still has to store an entry. Without one, each paint would find no
            // envelope and launch the read again.
            return hub.waves->peaks.count (sv::ui::hub::waveKey (broken)) > 0;
        }));
    EXPECT_EQ (changed (empty, painted (hub)), 0);
    // One launch for lead.wav and one for broken.wav; the paint after the failed read added none.
    EXPECT_EQ (context.calls.count ("launchCounted"), 2);
    // Null means there is nothing to draw, and these two calls must return before reaching the
    // launcher.
    EXPECT_EQ (hub.waveOf (file.getSiblingFile ("missing.wav")), nullptr);
    EXPECT_EQ (hub.waveOf (file.getParentDirectory()), nullptr);
    EXPECT_EQ (context.calls.count ("launchCounted"), 2) << "a missing file or a folder is never read";
}

TEST_F (PageTest, EachTileDrawsItsIconAndDimsWhenDisabled)
{
    VocalsHub hub (context, theme);
    std::set<juce::String> icons;
    for (int icon = 0; icon < 6; ++icon)
    {
        // The image starts fully transparent and the icon is white, so alpha alone tells where it
        // drew.
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        HubTile::drawIcon (g, { 0.0f, 0.0f, 20.0f, 20.0f }, icon, juce::Colours::white);
        juce::String lit;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                lit << (image.getPixelAt (x, y).getAlpha() > 128 ? "#" : ".");
        EXPECT_NE (lit.indexOfChar ('#'), -1) << "icon " << icon << " draws";
        icons.insert (lit);
    }
    EXPECT_EQ (icons.size(), 6u) << "six different icons";

    // No song is open, but no tick has run to disable the tile, so the first picture shows it
    // enabled.
    auto& tile = *hub.tiles[2];
    tile.setSize (346, 64);
    const auto paintTile = [&]
    {
        juce::Image image (juce::Image::ARGB, 346, 64, true);
        juce::Graphics g (image);
        tile.paint (g);
        return image;
    };
    const auto on = paintTile();
    tile.setEnabled (false);
    const auto off = paintTile();
    // The badge's icon, white at 0.92 when enabled, at 0.4 of that when disabled.
    const auto badge = juce::Rectangle<int> (24, 22, 20, 20);
    // Taken alone, white at 0.92 has an alpha of about 235 and at 0.4 of that about 94, a gap of
    // some 141. The margin of 40 therefore leaves room for blended edges and for the badge behind
    // the icon.
    int brighter = 0;
    for (int y = badge.getY(); y < badge.getBottom(); ++y)
        for (int x = badge.getX(); x < badge.getRight(); ++x)
            brighter += on.getPixelAt (x, y).getAlpha() > off.getPixelAt (x, y).getAlpha() + 40 ? 1 : 0;
    EXPECT_GT (brighter, 10);
}
} // namespace
