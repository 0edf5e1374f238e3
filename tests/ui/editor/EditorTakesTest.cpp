// Takes, mastering and the AI layer popup: the blurred backdrop and the "mix takes" model as pure
// functions, and an editor built headless over the processor's harness with three take folders made
// by the song job: the take buttons, the menu's result, the master box and "after", and the popup.

#include "plugin/PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "ui/Backdrop.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/studio/TakesMenu.h"

#include <functional>
#include <memory>

namespace
{
using sv::plugin::HeadlessHost;
namespace takes = sv::ui::takes;

// Pumps messages between the checks, because work that ends with a message to this thread would
// never finish if the test just slept. The condition is asked once more at the end, so one that
// came true at the deadline still counts, and a timeout gives false.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < until)
        HeadlessHost::pumpMessages (5);
    return done();
}

// Gives a path without creating anything. The random folder in the middle keeps calls apart, and
// since the name is the last part, the parent directory can be deleted whole without touching
// another test's files.
juce::File freshFolder (const char* name)
{
    return svtest::pluginTestFolder().getChildFile ("editor-takes").getChildFile (juce::Uuid().toString()).getChildFile (name);
}

void tourDone()
{
    svtest::skipTheTour();
}

//==================================================================================================
// The backdrop.

juce::Image filled (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    // At a width of 280 the white ends at column 105, which is 17.25 pixels into the 46 pixel wide
    // first image, so the edge falls inside a pixel there.
    g.fillRect (0, 0, w * 3 / 8, h); // an edge off the images' pixel grid
    return image;
}

TEST (Backdrop, ThreeImagesSizedFromTheSnapshot)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> first, second, third;
    };
    // The first image is a sixth of the snapshot rounded down, the second is three times the
    // first, and the third is half the first, rounded down, plus one. For 280 x 190 that is 46 x
    // 31, then 138 x 93, then 24 x 16. For 40 x 30 the sixths would be 6 and 5, so both are raised
    // to 8.
    const Case cases[] = {
        { 280, 190, { 46, 31 }, { 138, 93 }, { 24, 16 } }, // a 1120 x 760 editor at a quarter
        { 40, 30, { 8, 8 }, { 24, 24 }, { 5, 5 } },        // each sixth at least 8
        { 400, 250, { 66, 41 }, { 198, 123 }, { 34, 21 } },
        { 1, 1, { 8, 8 }, { 24, 24 }, { 5, 5 } },
    };
    for (const auto& c : cases)
    {
        const auto b = sv::ui::blurBackdrop (filled (c.w, c.h));
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (b.first.getBounds(), c.first);
        EXPECT_EQ (b.second.getBounds(), c.second);
        EXPECT_EQ (b.third.getBounds(), c.third);
        // The snapshot is RGB, so this also shows that the results don't simply take over the
        // format of their source.
        for (const auto* image : { &b.first, &b.second, &b.third })
            EXPECT_EQ (image->getFormat(), juce::Image::ARGB);
    }
    // An invalid snapshot must give three invalid images, which callers can test for.
    const auto none = sv::ui::blurBackdrop ({});
    EXPECT_FALSE (none.first.isValid() || none.second.isValid() || none.third.isValid());
}

TEST (Backdrop, SoftensTheEdgeAndKeepsTheFarSides)
{
    const auto b = sv::ui::blurBackdrop (filled (280, 190));
    // The enlarged image carries the soft edge (the popup stretches the last one over its area).
    const auto& second = b.second;
    const int y = second.getHeight() / 2;
    juce::String row;
    int between = 0;
    // Counts the grey pixels along the middle row. A hard edge would go from white to black and
    // give none. The row of values is collected just for the failure message.
    for (int x = 0; x < second.getWidth(); ++x)
    {
        const float v = second.getPixelAt (x, y).getBrightness();
        row << juce::String (v, 2) << " ";
        between += v > 0.1f && v < 0.9f ? 1 : 0;
    }
    EXPECT_GE (between, 2) << "the hard edge is softened: " << row;
    const auto& third = b.third;
    // The softening must stay near the edge: the far left is still almost white and the far right
    // almost black.
    EXPECT_GT (third.getPixelAt (0, third.getHeight() / 2).getBrightness(), 0.9f);
    EXPECT_LT (third.getPixelAt (third.getWidth() - 1, third.getHeight() / 2).getBrightness(), 0.1f);
    EXPECT_EQ (third.getPixelAt (1, 1).getAlpha(), 255) << "nothing left transparent";

    // A component of 1120 x 760 is captured at a quarter, 280 x 190, and so ends at the same 24 x
    // 16 as the first case above. One without a size has nothing to capture and gives no image.
    juce::Component sized, empty;
    sized.setSize (1120, 760);
    EXPECT_EQ (sv::ui::backdropOf (sized).third.getBounds(), juce::Rectangle<int> (24, 16));
    EXPECT_FALSE (sv::ui::backdropOf (empty).third.isValid());
}

//==================================================================================================
// The "mix takes" model.

TEST (MixTakesModel, SubmenusItemTextsAndPicks)
{
    // The list holds "keys" twice, at 1 and 3, and "Bass" with a capital, so the picks below show
    // which of two equal names is taken and that "bass" finds no match.
    const juce::StringArray open{ "drums", "keys", "Bass", "keys" };
    // The leading numbers are take indices from 0, and the titles add one: index 2 becomes "from
    // take 3". That take has no parts but keeps its submenu, so the user can see it was looked at.
    const std::vector<takes::TakeParts> others{
        { 0, { { "keys", "splice: Guitar_Loop_Cmin_120" }, { "bass", "bass_01" }, { "drums", "" } } },
        { 2, {} },
        { 3, { { "keys", "kit" } } },
    };
    const auto model = takes::buildModel (open, others);

    ASSERT_EQ (model.submenus.size(), 3u);
    EXPECT_EQ (model.submenus[0].title, "from take 1");
    EXPECT_EQ (model.submenus[1].title, "from take 3");
    EXPECT_EQ (model.submenus[2].title, "from take 4");
    EXPECT_TRUE (model.submenus[1].items.empty());

    struct Expected
    {
        int id;
        const char* text;
        // The track is the index in the open take that would be replaced, or -1 when the part is
        // added. The take is the index given in the input, not the submenu's position, and the
        // part is the index inside that take.
        int track, take, part;
    };
    // Ids start at 1 and run on across the submenus. The empty one uses none, so the single item
    // of the last take gets 4. A "splice:" source is tidied for reading, while "bass_01" is shown
    // as it is.
    const Expected items[] = {
        { 1, "keys  (replaces this take's)   splice: Guitar Loop \xc2\xb7 C minor 120", 3, 0, 0 }, // the last "keys"
        { 2, "bass  (adds it)   bass_01", -1, 0, 1 },                                              // letter case counts
        { 3, "drums  (replaces this take's)   ", 0, 0, 2 },
        { 4, "keys  (replaces this take's)   kit", 3, 3, 0 },
    };
    std::vector<takes::Item> shown = model.submenus[0].items;
    shown.insert (shown.end(), model.submenus[2].items.begin(), model.submenus[2].items.end());
    ASSERT_EQ (shown.size(), std::size (items));
    // The extra pick at index 0 is a filler, so that a menu id can be used directly as the index.
    // A popup menu reports 0 when it is dismissed, so 0 must never lead to a real pick.
    ASSERT_EQ (model.picks.size(), std::size (items) + 1);
    EXPECT_EQ (model.picks[0].track, 0);
    EXPECT_EQ (model.picks[0].take + model.picks[0].part, 0);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        SCOPED_TRACE (items[i].text);
        EXPECT_EQ (shown[i].id, items[i].id);
        // The expected text holds a middle dot as two UTF-8 bytes, so it has to be decoded before
        // it is compared.
        EXPECT_EQ (shown[i].text, juce::String::fromUTF8 (items[i].text));
        const auto pick = takes::pickFor (model, items[i].id);
        ASSERT_TRUE (pick.has_value());
        EXPECT_EQ (pick->track, items[i].track);
        EXPECT_EQ (pick->take, items[i].take);
        EXPECT_EQ (pick->part, items[i].part);
    }
    // 0 is a dismissed menu, and 5 is the first id past the last item, 4.
    for (int result : { 0, -1, 5, 100 })
        EXPECT_FALSE (takes::pickFor (model, result).has_value()) << result;

    // The menu: its header, then one submenu per take.
    const auto menu = takes::toMenu (model);
    juce::StringArray top;
    // The iterator stays on the top level by default, so the submenus appear as single entries and
    // their items are not listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.add (it.getItem().text + (it.getItem().subMenu != nullptr ? " >" : ""));
    EXPECT_EQ (top.joinIntoString ("|"), "use a track from another take|from take 1 >|from take 3 >|from take 4 >");
}

TEST (MixTakesModel, ReadsPartsAndGivesNoneForABadFile)
{
    const auto root = freshFolder ("read");
    // Returns the take's folder and not the file, because the reader takes a folder and finds
    // song.json in it.
    const auto write = [&root] (const char* name, const juce::String& text)
    {
        auto folder = root.getChildFile (name);
        folder.createDirectory();
        folder.getChildFile ("song.json").replaceWithText (text);
        return folder;
    };
    const auto good = write ("good", R"({"song": {"parts": [{"name": "keys", "source": "a"}, {"name": "bass"}]}})");
    const auto parts = takes::readTakeParts (good);
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts[0].name, "keys");
    EXPECT_EQ (parts[0].source, "a");
    EXPECT_EQ (parts[1].name, "bass");
    // A part without a source is still listed, with an empty text in its place.
    EXPECT_EQ (parts[1].source, "");

    // A valid file just over the limit is not read at all.
    juce::String big = R"({"song": {"parts": [{"name": "keys"}]}, "pad": ")";
    // The padding alone is as long as the limit, so the text around it takes the file over. The
    // JSON stays well formed, which leaves the size as the one reason to refuse it.
    big += juce::String::repeatedString ("x", (int) takes::maxSongFileBytes) + "\"}";
    // These fail at different stages: no file to open, text that doesn't parse, and JSON that
    // parses but has the wrong shape.
    const std::pair<const char*, juce::File> bad[] = {
        { "missing", root.getChildFile ("nowhere") },
        { "no folder", juce::File() },
        { "broken", write ("broken", "{\"song\": {\"parts\": [") },
        { "not a song", write ("other", R"({"song": {"parts": 3}})") },
        { "an array", write ("array", "[1, 2]") },
        { "too large", write ("large", big) },
    };
    for (const auto& [what, folder] : bad)
        EXPECT_TRUE (takes::readTakeParts (folder).empty()) << what;
    // The parent is the random folder made for this test, so everything written above goes with
    // it.
    root.getParentDirectory().deleteRecursively();
}

//==================================================================================================
// The editor.

struct TakesEditor : ::testing::Test
{
    TakesEditor()
    {
        tourDone();
        const auto root = freshFolder ("song");
        // Take 2 has drums, keys and bass, in that order. The mix takes test relies on it: a part
        // named "drums" from another take then replaces track 0.
        const std::vector<std::vector<svtest::TrackSpec>> tracks{
            { { "drums", 4 }, { "keys", 1 } },
            { { "drums", 4 }, { "keys", 1 }, { "bass", 3 } },
            { { "keys", 1 } },
        };
        for (int t = 0; t < 3; ++t)
            takesMade.push_back (svtest::makePluginSong (root.getSiblingFile ("take " + juce::String (t + 1)), tracks[(size_t) t]));
        // Take 2 is the one left open.
        for (int t : { 0, 2, 1 })
            svtest::openIn (p, takesMade[(size_t) t]);
        // The list of takes is written by hand under the song's lock, since the job reads and
        // writes the same status. Index 1 has to agree with the take opened last, or the header
        // would treat the wrong one as open.
        p.song.withLock (
            [this] (sv::song::EditArgs&, sv::song::Status& status)
            {
                status.takes.clear();
                for (const auto& take : takesMade)
                    status.takes.add (take.folder);
                status.takeIndex = 1;
            });
        // The header works from this copy of the status. Setting it here means the tests don't
        // have to wait for the editor's own poll.
        editor.polled = p.song.getStatus();
    }

    // Workers use the processor, so they must be finished before the members go. The second pump
    // delivers what they posted on ending while the editor still exists.
    ~TakesEditor() override
    {
        pumpUntil ([this] { return p.jobs.load() == 0; });
        HeadlessHost::pumpMessages (20);
    }

    // Changes both the song's status and the editor's copy, so the two never disagree about where
    // a take lies.
    void setTakeFolder (int t, const juce::File& folder)
    {
        p.song.withLock ([&] (sv::song::EditArgs&, sv::song::Status& status) { status.takes.set (t, folder); });
        editor.polled = p.song.getStatus();
    }

    // The order matters: members are destroyed from the last to the first, so the editor goes
    // before the host that owns its processor.
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
    std::vector<svtest::PluginSong> takesMade;
};

TEST_F (TakesEditor, ATakeButtonOpensItsFolderUnlessItIsOpenOrOutside)
{
    // The test counts requests from here, because opening the takes in the constructor may already
    // have raised the number.
    const int handled = p.song.requestsHandled();
    // Outside the list, the open take, and the open take's folder in other letter case.
    editor.studioHeader.listenToTake (-1);
    editor.studioHeader.listenToTake (3);
    editor.studioHeader.takeButtons[1].triggerClick();
    HeadlessHost::pumpMessages (20);
    setTakeFolder (1, juce::File (takesMade[1].folder.getFullPathName().toUpperCase()));
    editor.studioHeader.listenToTake (1);
    // Requests are handled on another thread, so a wrongly sent one needs some time to show up in
    // the count.
    HeadlessHost::pumpMessages (300);
    EXPECT_EQ (p.song.requestsHandled(), handled) << "nothing was sent to the job";

    editor.studioHeader.takeButtons[2].triggerClick();
    HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (pumpUntil ([&] { return p.song.requestsHandled() > handled; }));
    EXPECT_EQ (p.song.songFolder(), takesMade[2].folder) << "take 3 was reopened";
}

TEST_F (TakesEditor, MixTakesReadsTheOtherTakesOnAWorkerAndQueuesThePick)
{
    // The files are rewritten after the takes were opened, so the items can come just from reading
    // the disk. "Keys" with a capital doesn't match the open take's "keys" and must be offered as
    // an addition.
    takesMade[0]
        .folder.getChildFile ("song.json")
        .replaceWithText (R"({"song": {"parts": [{"name": "Keys", "source": "splice: Guitar_Loop_Cmin_120"}, {"name": "drums"}]}})");
    takesMade[2].folder.getChildFile ("song.json").replaceWithText ("{ broken");

    editor.studioHeader.mixTakesButton.triggerClick();
    // A triggered click arrives as a message. Without this pump the wait below could pass at once,
    // with no reading begun and no job counted.
    HeadlessHost::pumpMessages (0);
    // Both conditions are needed: the flag shows that the model has arrived, and the count that
    // the worker is done.
    ASSERT_TRUE (pumpUntil ([&] { return !editor.studioHeader.mixTakesReading && p.jobs.load() == 0; }));
    const auto model = editor.studioHeader.mixTakesModel;
    ASSERT_EQ (model.submenus.size(), 2u) << "take 2 is open: never its own submenu";
    EXPECT_EQ (model.submenus[0].title, "from take 1");
    EXPECT_EQ (model.submenus[1].title, "from take 3");
    EXPECT_TRUE (model.submenus[1].items.empty()) << "a broken file gives an empty submenu";
    ASSERT_EQ (model.submenus[0].items.size(), 2u);
    EXPECT_EQ (model.submenus[0].items[0].text, juce::String::fromUTF8 ("Keys  (adds it)   splice: Guitar Loop \xc2\xb7 C minor 120"));
    EXPECT_EQ (model.submenus[0].items[1].text, "drums  (replaces this take's)   ");

    // The result handler, with the lock held so the job can't take the edit first.
    p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status& status)
        {
            const auto before = p.song.queuedEdits();
            // The model has two items, with ids 1 and 2, so 3 is the first result without a pick.
            for (int result : { 0, -1, 3 })
                editor.studioHeader.mixTakesChosen (result, model);
            EXPECT_EQ (p.song.queuedEdits(), before) << "no pick behind those results";

            // Item 2 is "drums" from take 1: track 0 of the open take, take index 0 and part index
            // 1. The part is the one value that isn't 0, and it has to arrive in the last
            // argument.
            editor.studioHeader.mixTakesChosen (2, model);
            const auto queued = p.song.queuedEdits();
            ASSERT_FALSE (queued.empty());
            EXPECT_EQ (queued.back(), std::make_pair (0, sv::song::EditOp::trackFromTake));
            EXPECT_EQ (p.song.editArgs().takeArgs[1], 0);
            EXPECT_EQ (p.song.editArgs().takeArgs[2], 1);
            EXPECT_TRUE (status.editsPending);
        });
}

TEST_F (TakesEditor, MixTakesDoesNothingWithOneTakeOrWhileReading)
{
    // The flag is set by hand to stand for a reading under way. A second request must then start
    // no job and leave the model empty.
    editor.studioHeader.mixTakesReading = true;
    editor.studioHeader.mixTakes();
    HeadlessHost::pumpMessages (100);
    EXPECT_EQ (p.jobs.load(), 0);
    EXPECT_TRUE (editor.studioHeader.mixTakesModel.submenus.empty());

    editor.studioHeader.mixTakesReading = false;
    // Removes takes 2 and 3 from the editor's copy alone, leaving one take and so nothing to mix
    // from. The song's own status still lists three.
    editor.polled.takes.removeRange (1, 2);
    editor.studioHeader.mixTakes();
    EXPECT_FALSE (editor.studioHeader.mixTakesReading);
    HeadlessHost::pumpMessages (100);
    EXPECT_TRUE (editor.studioHeader.mixTakesModel.submenus.empty());
}

// The synchronous notification runs the box's handler before this returns, so a test can check the
// result on the next line.
void choose (juce::ComboBox& box, int id)
{
    box.setSelectedId (id, juce::sendNotificationSync);
}

TEST_F (TakesEditor, TheMasterBoxMastersOnAWorkerAndShowsOnlyChoicesBeingMade)
{
    // While a master is being made a new target is ignored, and the box goes back to the one in use.
    p.mastering.setPreset (2);
    // Box ids are the preset plus 2, with 1 for off (-1). Preset 2 is therefore id 4, and the
    // refused choice of id 5 would have been preset 3. The busy flag is set by hand, so no worker
    // is running here.
    svtest::masteringOf (p).masterBusy = true;
    choose (editor.studioHeader.masterBox, 5);
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 4);
    EXPECT_EQ (p.jobs.load(), 0);
    svtest::masteringOf (p).masterBusy = false;
    p.mastering.start (-1);

    // The job's lock holds the worker before it reads the song, so "off" comes in mid-render.
    p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status&)
        {
            // Id 2 is preset 0. The job is counted as soon as the choice is made, before the
            // worker gets the song's lock.
            choose (editor.studioHeader.masterBox, 2);
            EXPECT_TRUE (p.mastering.isBusy());
            EXPECT_EQ (p.jobs.load(), 1);
            {
                // The inner block lets go of the spin lock before the next choice. A SpinLock is
                // not re-entrant, so a handler that took it on this thread would wait forever.
                const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterLock);
                svtest::masteringOf (p).masterText = "an older report";
            }
            choose (editor.studioHeader.masterBox, 1);
            EXPECT_EQ (p.mastering.preset(), -1);
            EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 1);
            const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterLock);
            EXPECT_TRUE (svtest::masteringOf (p).masterText.isEmpty()) << "off clears the report at once";
        });
    // The song's lock was released at the end of the lambda above, so the worker can now read the
    // song and finish.
    ASSERT_TRUE (pumpUntil ([&] { return p.jobs.load() == 0; }));
    EXPECT_FALSE (p.mastering.isBusy());
    // Choosing off set the preset to -1, but the render was started for preset 0 and puts that
    // back when it is done.
    EXPECT_EQ (p.mastering.preset(), 0) << "the render sets its own target when it ends";
    {
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterLock);
        EXPECT_TRUE (svtest::masteringOf (p).masterFile.existsAsFile());
        EXPECT_TRUE (svtest::masteringOf (p).masterText.isNotEmpty()) << "with its own report";
    }
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 1) << "the box doesn't follow the render";

    // "after" flips the compare flag, target or not; the button doesn't toggle itself.
    for (bool on : { true, false, true })
    {
        // The click is delivered as a message, so the flag is checked after a pump. Three rounds
        // from off give on, off, on.
        editor.studioHeader.afterButton.triggerClick();
        HeadlessHost::pumpMessages (10);
        EXPECT_EQ (p.mastering.isOn(), on);
        EXPECT_FALSE (editor.studioHeader.afterButton.getToggleState());
    }
    // The loop left the compare flag on, so a single toggle without a target must turn it off.
    p.mastering.start (-1);
    editor.studioHeader.toggleMasterCompare();
    EXPECT_FALSE (p.mastering.isOn());
}

// Id 3 would be preset 1. With no song to render the choice is refused before a job is counted,
// and the box returns to id 1, off.
TEST (EditorMaster, ATargetWithoutASongDoesNothing)
{
    tourDone();
    HeadlessHost host;
    auto& p = host.processor();
    SkyvendaleEditor editor (p);
    choose (editor.studioHeader.masterBox, 3);
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 1);
    EXPECT_EQ (p.jobs.load(), 0);
    EXPECT_FALSE (p.mastering.isBusy());
    EXPECT_EQ (p.mastering.preset(), -1);
    editor.studioHeader.afterButton.triggerClick();
    HeadlessHost::pumpMessages (10);
    EXPECT_TRUE (p.mastering.isOn()) << "after flips with no target";
}

//==================================================================================================
// The AI layer popup.

struct LayerEditor : ::testing::Test
{
    // Five sections make "the whole song" a count of 5 in the tests. The editor's size of 1120 x
    // 760 gives the 24 x 16 backdrop they expect.
    LayerEditor()
    {
        tourDone();
        const std::vector<sv::song::Section> sections{
            { "intro", 0, 2, 0.3f }, { "verse", 2, 2, 0.5f }, { "chorus", 4, 2, 0.8f }, { "verse 2", 6, 2, 0.5f }, { "outro", 8, 2, 0.3f }
        };
        song = svtest::makePluginSong (freshFolder ("layer"), { { "keys", 1 }, { "bass", 3 }, { "pad", 1 }, { "drums", 4 }, { "lead", 2 } },
                                       sections);
        svtest::openIn (p, song);
        editor->setSize (1120, 760);
        editor->polled = p.song.getStatus();
        HeadlessHost::pumpMessages (20);
    }

    // Counts the items rather than looking for one, so a command that adds the same track twice is
    // caught.
    int itemsWithId (int id) const
    {
        int n = 0;
        auto& box = editor->write.layerPopup->notesSource;
        for (int i = 0; i < box.getNumItems(); ++i)
            n += box.getItemId (i) == id ? 1 : 0;
        return n;
    }

    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    svtest::PluginSong song;
    // Held by pointer so that a test can destroy the editor while a message is still waiting.
    // Declared last, it otherwise goes before the song and the host.
    std::unique_ptr<SkyvendaleEditor> editor = std::make_unique<SkyvendaleEditor> (p);
};

TEST_F (LayerEditor, ATracksNotesOpenTheWholeSongWithTheTrackSelected)
{
    struct Case
    {
        int track;
        int selected; // 0: whatever the popup chose itself
        const char* text;
    };
    // A track's item has the id 100 plus its index, so drums, the fourth track, is 103. Index 9
    // lies past the five tracks: the popup still opens over the whole song but gets no item for
    // it.
    const Case cases[] = {
        { 3, 103, "the notes of drums" }, // a track the popup doesn't list itself
        { 3, 103, "the notes of drums" }, // the same command twice: one item
        { 0, 100, "the notes of keys" },  // one it lists already
        { 9, 0, nullptr },                // outside the track list
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        editor->write.aiLayerForTrack (c.track);
        ASSERT_NE (editor->write.layerPopup, nullptr);
        // Taken anew in each round, because opening the popup again may replace the one from the
        // round before.
        auto& popup = *editor->write.layerPopup;
        EXPECT_EQ (popup.firstSection, 0);
        EXPECT_EQ (popup.sectionCount, 5);
        EXPECT_EQ (popup.mode, 0);
        EXPECT_EQ (popup.getParentComponent(), editor.get());
        EXPECT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.getBounds(), editor->getLocalBounds());
        // The last child is drawn on top, so the popup covers the rest of the editor.
        EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &popup) << "in front";
        EXPECT_EQ (popup.backdrop.getBounds(), juce::Rectangle<int> (24, 16));
        if (c.selected != 0)
        {
            EXPECT_EQ (itemsWithId (c.selected), 1);
            EXPECT_EQ (popup.notesSource.getSelectedId(), c.selected);
            EXPECT_EQ (popup.notesSource.getText(), c.text);
        }
        else
        {
            EXPECT_EQ (itemsWithId (100 + c.track), 0);
            EXPECT_NE (popup.notesSource.getSelectedId(), 100 + c.track);
        }
    }

    // A song without sections: nothing opens.
    editor->write.layerPopup.reset();
    editor->polled.song.sections.clear();
    editor->write.aiLayerForTrack (0);
    EXPECT_EQ (editor->write.layerPopup, nullptr);
}

TEST_F (LayerEditor, TheButtonRunsTheSongViewsActionOverThePickedSections)
{
    // The song view gets the status by hand, as the editor's poll would do it, so that it knows
    // the sections before some are picked.
    editor->write.songView.refresh ({ editor->polled, editor->polledAt });
    // Picking 1 and 3 covers sections 1, 2 and 3, so the popup gets a first section of 1 and a
    // count of 3.
    editor->write.songView.picked = { 1, 3 };
    editor->studioHeader.aiLayerButton.setEnabled (true); // the poll enables it only over the song view's blocks
    editor->studioHeader.aiLayerButton.triggerClick();
    HeadlessHost::pumpMessages (10);
    ASSERT_NE (editor->write.layerPopup, nullptr);
    EXPECT_EQ (editor->write.layerPopup->firstSection, 1);
    EXPECT_EQ (editor->write.layerPopup->sectionCount, 3);
    EXPECT_EQ (editor->write.songView.calls.count ("aiLayerClicked"), 1);

    // A rearrangement waiting: nothing opens.
    editor->write.layerPopup.reset();
    // The block order shown no longer matches the song while a rearrangement waits, so a picked
    // range can't be used.
    editor->write.songView.edited = true;
    editor->pageContext.openAiLayerOnPicked();
    EXPECT_EQ (editor->write.layerPopup, nullptr);
}

TEST_F (LayerEditor, APostedCloseRemovesOnlyThePopupThatAsked)
{
    editor->write.openAiLayer (2, 1);
    // A copy, because the popup that holds the original is replaced below while its close is still
    // on the way.
    auto olderClose = editor->write.layerPopup->onClose;
    olderClose();
    EXPECT_NE (editor->write.layerPopup, nullptr) << "the close is posted, never done inside the popup's handler";
    // Opened before the posted close is delivered, so that the close arrives when another popup
    // has taken the place of the one that asked.
    editor->write.openAiLayer (0, 5);
    auto* newer = editor->write.layerPopup.get();
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (editor->write.layerPopup.get(), newer) << "a newer popup stays";

    // A press at (2, 2), close to the corner and off the popup's panel, asks for a close like
    // onClose does.
    newer->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        newer, newer, juce::Time(), { 2.0f, 2.0f }, juce::Time(), 1, false));
    // The popup must outlive its own mouse handler, so it is still there until messages are
    // pumped.
    EXPECT_EQ (editor->write.layerPopup.get(), newer);
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (editor->write.layerPopup, nullptr);

    // The editor gone before the posted close runs.
    editor->write.openAiLayer (0, 5);
    editor->write.layerPopup->onClose();
    // The message is still queued when the editor goes. There is nothing left to compare, so the
    // test passes if delivering it doesn't touch the destroyed editor.
    editor.reset();
    HeadlessHost::pumpMessages (20);
}

TEST_F (LayerEditor, AnEmptyEditorOpensThePopupWithoutABackdrop)
{
    // With no area there is nothing to capture. The missing backdrop must not keep the popup from
    // opening.
    editor->setSize (0, 0);
    editor->write.openAiLayer (0, 5);
    ASSERT_NE (editor->write.layerPopup, nullptr);
    EXPECT_FALSE (editor->write.layerPopup->backdrop.isValid());
    EXPECT_TRUE (editor->write.layerPopup->isVisible());
}
} // namespace
