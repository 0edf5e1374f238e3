// The studio's add menu and track menu: their lines as data, the chosen ids' calls on a status of the
// test's (no menu opens), the empty audio track's name and file, the colour grid's cells, colours
// and painting, and the menus' results on the processor's harness song.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "ui/pages/studio/ColourGrid.h"
#include "ui/pages/studio/StudioMenuRules.h"
#include "ui/pages/studio/StudioView.h"

namespace
{
using svtest::PageTest;
namespace rules = sv::ui::studio;
using rules::ColourGrid;
using rules::MenuLine;

/** A menu's lines as text: "# header", "-", "> submenu", "[grid 20]", or "id text" with "(off)". */
juce::StringArray linesOf (const std::vector<MenuLine>& lines)
{
    // The id is left out for headers, separators and submenus, and "(off)" shows only on plain
    // items, so a comparison through this text can't notice a header or submenu that is switched
    // off.
    juce::StringArray out;
    for (const auto& line : lines)
    {
        if (line.kind == MenuLine::header)
            out.add ("# " + line.text);
        else if (line.kind == MenuLine::separator)
            out.add ("-");
        else if (line.kind == MenuLine::submenu)
            out.add ("> " + line.text);
        else if (line.kind == MenuLine::colourGrid)
            out.add ("[grid " + juce::String (line.id) + "] " + line.text);
        else
            out.add (juce::String (line.id) + (line.enabled ? " " : " (off) ") + line.text);
    }
    return out;
}

// Looks through the given level only, not into submenus, and passes over a submenu line even if
// its id matches. The pointer leads into the caller's vector, so that vector has to be a named one
// that outlives it. Returns null when no line has the id.
const MenuLine* findLine (const std::vector<MenuLine>& lines, int id)
{
    for (const auto& line : lines)
        if (line.id == id && line.kind != MenuLine::submenu)
            return &line;
    return nullptr;
}

// Each track gets a file path, which makes it count as a stem that can be reversed. The paths are
// plain text and no test reads them as files. Other fields keep their defaults, so a test sets
// just the flags it is about.
std::vector<sv::song::TrackInfo> tracksNamed (const std::vector<juce::String>& names)
{
    std::vector<sv::song::TrackInfo> infos;
    for (const auto& name : names)
    {
        sv::song::TrackInfo info;
        info.name = name;
        info.file = "/stems/" + name + ".wav";
        infos.push_back (info);
    }
    return infos;
}

/** file reads back as 0.5 s of 48 kHz stereo 24-bit silence without metadata. */
void expectEmptyTake (const juce::File& file)
{
    // A failed ASSERT leaves this helper only; the calling test goes on after it.
    auto reader = sv::audioin::open (file);
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    // 24000 samples at 48000 per second are the 0.5 s.
    EXPECT_EQ (reader->lengthInSamples, 24000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->metadataValues.size(), 0);
    juce::AudioBuffer<float> audio (2, 24000);
    ASSERT_TRUE (reader->read (&audio, 0, 24000, 0, true, true));
    // Compared exactly with zero: one non-zero sample in either channel would fail here, so the
    // take has to be written without dither.
    EXPECT_EQ (audio.getMagnitude (0, 24000), 0.0f);
}

//==================================================================================================
// The lines.

TEST (StudioMenuRules, TheAddMenuListsTheKindsInItsOrderWithTheirCountsThenTheMidiAudioAndNewWriting)
{
    // Counts by kind; the list stops at kind 12 (brass), so woodwind and the rest count 0.
    const std::vector<int> counts{ 0, 5, 0, 2, 1, 1, 1, 1, 1, 1, 3, 1, 7 };
    // A count is looked up by the kind's id, not by its place in the menu: "10 lead" shows
    // counts[10] = 3 although it is the fourth loop line. Bass has an entry that is 0 and woodwind
    // (13) lies past the end of the 13 entries; both come out as "(0)" and off.
    const auto lines = rules::addMenuLines (counts, false);
    const juce::StringArray expected{ "# add a loop from your library (in key and tempo)",
                                      "3 keys   (2)",
                                      "4 guitar   (1)",
                                      "5 synth   (1)",
                                      "10 lead   (3)",
                                      "11 pluck   (1)",
                                      "9 pad   (1)",
                                      "7 strings   (1)",
                                      "12 brass   (7)",
                                      "13 (off) woodwind   (0)",
                                      "14 (off) bells   (0)",
                                      "6 vocal   (1)",
                                      "2 (off) bass   (0)",
                                      "1 drum loop   (5)",
                                      "15 (off) percussion   (0)",
                                      "16 (off) fx   (0)",
                                      "8 loop   (1)",
                                      "-",
                                      "> MIDI track (write your own notes)",
                                      "2990 Audio track (record into it)",
                                      "# write something new over your chords",
                                      "1001 Hook: a melody (original, written for this song)",
                                      "1002 Hook: vocal chops (vocals from your sample folders, sung to a new melody)",
                                      "1003 Hook: vocal chops from my own vocal...",
                                      "1004 808: plays your bass loop's notes (or your chords) on your kick, with slides",
                                      "1005 Your vocal, auto-tuned to the song: natural...",
                                      "1006 Your vocal, auto-tuned to the song: hard..." };
    EXPECT_EQ (linesOf (lines), expected);
    EXPECT_EQ (linesOf (rules::addMenuLines ({}, true))[1], "3 (off) keys   (0)") << "an empty count list counts 0 everywhere";

    // The MIDI submenu: words first, the bank in its order, the grains last (off without a sound).
    const auto& midi = lines[18].sub;
    ASSERT_EQ (midi.size(), 21u);
    EXPECT_EQ (linesOf (midi)[0], "2999 A sound from my library... (type what it should sound like)");
    EXPECT_EQ (linesOf (midi)[2], "3000 Glass");
    EXPECT_EQ (linesOf (midi)[4], "3002 Felt Piano");
    EXPECT_EQ (linesOf (midi)[18], "3016 Cello");
    EXPECT_EQ (linesOf (midi)[20], "2980 (off) Grains (load a sound on the Grains page first)");
    // The second argument alone switches the grains item on and changes its text; its id and its
    // place stay the same.
    EXPECT_EQ (linesOf (rules::addMenuLines (counts, true)[18].sub)[20], "2980 Grains (the sound on the Grains page)");
}

TEST (StudioMenuRules, TheTrackMenuFollowsTheClickedTrackAndHowManyItActsOn)
{
    // Six tracks, so the valid indices are 0 to 5; index 6 is used further down as the track that
    // isn't there.
    auto infos = tracksNamed ({ "Keys", "Bass", "Pad", "Lead", "Drums", "Pluck" });
    // Each flag shows in one line of the expected menu: swappable enables id 2, reversed turns
    // "Reverse it" into "Play it forwards again", the group enables Ungroup, and a colour other
    // than 0 enables the return to the theme's colour.
    infos[1].swappable = true;
    infos[1].reversed = true;
    infos[1].group = "Group 1";
    infos[1].colour = 0xff5aa9ff;

    // One track: every single-track item, the texts that follow its flags.
    const juce::StringArray single{ "# BASS",
                                    "10 Rename   (cmd+R)",
                                    "11 Duplicate   (cmd+D)",
                                    "1 Delete   (Del)",
                                    "-",
                                    "12 Group track   (cmd+G)",
                                    "13 Ungroup   (cmd+shift+G)",
                                    "-",
                                    "2 Swap: another sound for this part",
                                    "6 Change its sound...   (same notes)",
                                    "3 Play it forwards again",
                                    "4 Pitch up a semitone",
                                    "5 Pitch down a semitone",
                                    "-",
                                    "[grid 20] Colour",
                                    "99 Theme colour (automatic)" };
    // The header is the track's name in capitals. The comparison covers every line, so a new,
    // moved or reworded item has to be entered in the list above as well.
    EXPECT_EQ (linesOf (rules::trackMenuLines (infos, 1, { 1 })), single);

    // Tracks 1, 3 and 5 picked, clicked on 5: the single-track items are off.
    const auto three = rules::trackMenuLines (infos, 5, rules::actedOnTracks ({ 5, 1, 3 }, 5));
    // The header counts the acted-on tracks and no longer names the clicked one.
    EXPECT_EQ (linesOf (three)[0], "# 3 TRACKS");
    EXPECT_EQ (findLine (three, 1)->text, "Delete 3 tracks");
    EXPECT_EQ (findLine (three, 12)->text, "Group these tracks   (cmd+G)");
    // These items are switched off, not left out: findLine must still return a line for each id,
    // since its result is used without a null check.
    for (const int id : { 10, 11, 2, 6, 3, 4, 5 })
        EXPECT_FALSE (findLine (three, id)->enabled) << id;
    for (const int id : { 1, 12 })
        EXPECT_TRUE (findLine (three, id)->enabled) << id;

    // One song and one item per case: the song has that many tracks, the menu is opened on the
    // clicked one, and the item with the id must be on or off as stated.
    struct Case
    {
        const char* what;
        int tracks, clicked, id;
        bool enabled;
        std::function<void (sv::song::TrackInfo&)> change;
    };
    // The pairs fix both sides of a limit. Delete is off with 1 track and on with 2; Duplicate is
    // on with 15 and off with 16. The two reverse cases differ only in that the second clears the
    // file, so the file decides.
    const Case cases[] = {
        { "the last track can't be deleted", 1, 0, 1, false, {} },
        { "two tracks: one deletes", 2, 0, 1, true, {} },
        { "a full song duplicates nothing", 16, 3, 11, false, {} },
        { "fifteen tracks duplicate", 15, 3, 11, true, {} },
        { "the theme's colour is already the theme's", 3, 0, 99, false, {} },
        { "no group: nothing to ungroup", 3, 0, 13, false, {} },
        { "not swappable", 3, 0, 2, false, {} },
        { "a stem reverses", 3, 0, 3, true, {} },
        { "no stem: nothing to reverse", 3, 0, 3, false, [] (sv::song::TrackInfo& i) { i.file = {}; } },
    };
    for (const auto& c : cases)
    {
        std::vector<juce::String> names;
        for (int t = 0; t < c.tracks; ++t)
            names.push_back ("Track " + juce::String (t));
        auto song = tracksNamed (names);
        // An empty function means the track stays as tracksNamed made it; calling it would throw,
        // hence the check.
        if (c.change)
            c.change (song[(size_t) c.clicked]);
        const auto lines = rules::trackMenuLines (song, c.clicked, { c.clicked });
        // An ASSERT, because the next line dereferences the result.
        ASSERT_NE (findLine (lines, c.id), nullptr) << c.what;
        EXPECT_EQ (findLine (lines, c.id)->enabled, c.enabled) << c.what;
    }
    EXPECT_EQ (linesOf (rules::trackMenuLines (infos, 0, { 0 }))[10], "3 Reverse it");
    // An index past the last track gives an empty menu rather than a read outside the list.
    EXPECT_TRUE (rules::trackMenuLines (infos, 6, { 6 }).empty());
    // With nothing picked, the clicked track alone is acted on.
    EXPECT_EQ (rules::actedOnTracks ({}, 2), std::vector<int> ({ 2 }));
}

TEST (StudioMenuRules, TheNextAudioTrackCountsTheAudioVocalsInAnyCase)
{
    // The number is how many audio vocals there are plus one, not the highest number in use:
    // "Audio 01" and "aUDIO 07" are two tracks, so the next is 03 and not 08. "vocal (lead)" and a
    // bare "Audio 01" don't count. In the last case two of the three names count, so a name need
    // not have the exact form "vocal (Audio 01)".
    const std::vector<std::pair<std::vector<juce::String>, juce::String>> cases{
        { {}, "Audio 01" },
        { { "Keys", "vocal (lead)", "Audio 01" }, "Audio 01" },
        { { "vocal (Audio 01)", "VOCAL (aUDIO 07)" }, "Audio 03" },
        { { "vocal (Audio 01) x", "vocal (audio 2", "vocal (Audio1)" }, "Audio 03" },
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ (rules::audioTrackName (tracksNamed (names)), expected) << names.size();
    // Twelve tracks of the same name count twelve times, and the 05 in them plays no part. The
    // result also shows the number going past 9 without a leading zero.
    std::vector<juce::String> twelve (12, "vocal (Audio 05)");
    EXPECT_EQ (rules::audioTrackName (tracksNamed (twelve)), "Audio 13");
}

TEST (StudioMenuRules, TheEmptyTakeIsHalfASecondOfStereoSilenceBesideAnyTakenName)
{
    // createTempFile only finds an unused name, so the folder itself still has to be created.
    const auto folder = juce::File::createTempFile ("empty-take");
    ASSERT_TRUE (folder.createDirectory());
    // emptyTakeFile picks a name and creates nothing; the file appears with writeEmptyTake. That
    // is why the second call below gives another name only after the write: it has to see the
    // first file on the disk.
    const auto first = rules::emptyTakeFile (folder, "Audio 01");
    EXPECT_EQ (first.getFileName(), "Audio 01 (empty).wav");
    ASSERT_TRUE (rules::writeEmptyTake (first));
    const auto next = rules::emptyTakeFile (folder, "Audio 01");
    EXPECT_NE (next, first);
    EXPECT_FALSE (next.exists());
    EXPECT_TRUE (next.getFileName().startsWith ("Audio 01 (empty)")) << next.getFileName();

    expectEmptyTake (first);
    folder.deleteRecursively();
}

//==================================================================================================
// The colour grid.

TEST (ColourGrid, CellsSitUnderTheirBoxesAndCarryTheirRowsShadesAndColumnsHues)
{
    // A cell's box is 22 px square and the first one starts at (6, 4). Left and top edges belong
    // to the box, right and bottom edges to what follows: x = 27.9 is still column 0 and x = 28 is
    // column 1. Column 13 runs from 6 + 13 * 22 = 292 to 314, so 320 is outside; row 3 runs from
    // 70 to 92, so 92 is outside. A default Cell stands for no cell.
    const std::pair<juce::Point<float>, ColourGrid::Cell> points[] = {
        { { 6.0f, 4.0f }, { 0, 0 } },     // the box's corner, 2 px out of the swatch
        { { 5.9f, 10.0f }, {} },          // left of the first column
        { { 27.9f, 25.9f }, { 0, 0 } },   // the box's far corner
        { { 28.0f, 10.0f }, { 0, 1 } },   // the next box begins
        { { 303.0f, 15.0f }, { 0, 13 } }, // the greys
        { { 320.0f, 15.0f }, {} },        // past the last column
        { { 17.0f, 81.0f }, { 3, 0 } },   // the last row
        { { 17.0f, 92.0f }, {} },         // below it
    };
    for (const auto& [p, cell] : points)
        EXPECT_EQ (ColourGrid::cellAt (p), cell) << p.toString();

    // One saturation and one brightness for each row, from the top.
    const float saturations[] = { 0.45f, 0.75f, 0.3f, 0.6f }, brightnesses[] = { 0.98f, 0.92f, 0.8f, 0.62f };
    // The last column is left out of this loop: it holds the greys, which have no hue and are
    // checked on their own below.
    for (int i = 0; i < ColourGrid::rows; ++i)
        for (int j = 0; j < ColourGrid::columns - 1; ++j)
        {
            const juce::Colour c (ColourGrid::swatchColour (i, j));
            EXPECT_EQ (c.getAlpha(), 255);
            // The tolerances are there because the colour is stored in 8 bits per channel, so the
            // values read back are slightly off the ones it was made from.
            EXPECT_NEAR (c.getSaturation(), saturations[i], 0.02f) << i << "," << j;
            EXPECT_NEAR (c.getBrightness(), brightnesses[i], 0.01f) << i << "," << j;
            // Hue is a circle from 0 to 1, so the distance is taken both ways round and the
            // shorter one counts. A red read back as 0.999 where 0 is expected is 0.001 away, not
            // 0.999.
            const float hue = c.getHue(), expected = (float) j / 13.0f;
            EXPECT_NEAR (std::min (std::abs (hue - expected), 1.0f - std::abs (hue - expected)), 0.0f, 0.01f) << i << "," << j;
        }
    const std::uint32_t greys[] = { 0xffd9d9d9, 0xffa6a6a6, 0xff737373, 0xff404040 };
    for (int i = 0; i < ColourGrid::rows; ++i)
        EXPECT_EQ (ColourGrid::swatchColour (i, 13), greys[i]) << i;
}

TEST (ColourGrid, PaintsItsSwatchesOutlinesTheCurrentAndTheHoveredAndWritesOnlyAReleasedSwatch)
{
    // The grid and its owner share this value: the grid writes the released swatch's colour into
    // it and the owner reads it after the menu has closed. 0 means that nothing was chosen; a
    // swatch can't be mistaken for it, as its alpha is 255.
    auto chosen = std::make_shared<std::uint32_t> (0u);
    const auto current = ColourGrid::swatchColour (1, 4);
    ColourGrid grid (chosen, current);
    int closes = 0;
    // Replaces the closing of the menu by a count, as the grid isn't inside a menu here.
    grid.close = [&closes] { ++closes; };
    int w = 0, h = 0;
    grid.getIdealSize (w, h);
    EXPECT_EQ (w, 324);
    EXPECT_EQ (h, 100);
    grid.setSize (w, h);

    // Positions are in the grid's own coordinates, and both component arguments are the grid, so
    // nothing has to be on the screen.
    const auto event = [&grid] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &grid, &grid, now, at, now, 1,
                                 false);
    };
    // Has to come before the painting below, which outlines the swatch hovered at that time.
    grid.mouseMove (event (ColourGrid::swatchBox (3, 13).getCentre()));

    // The image starts out cleared to transparent and paint is called directly, so a pixel with
    // alpha 0 is one the grid didn't draw on.
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        grid.paint (g);
    }
    // The current swatch (1, 4) and the hovered one (3, 13) are among the four: their outlines
    // must not cover the colour in the middle.
    for (const auto& [i, j] : { std::pair{ 0, 0 }, { 1, 4 }, { 2, 9 }, { 3, 13 } })
    {
        const auto centre = ColourGrid::swatchBox (i, j).getCentre().toInt();
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y).getARGB(), ColourGrid::swatchColour (i, j)) << i << "," << j;
    }
    // The outline's stroke covers 0.75 to 2.25 px left of each swatch: white around the current and the
    // hovered one.
    const auto ringAt = [&image] (int i, int j)
    {
        // The pixel 2 px left of the swatch spans 2 to 1 px from its edge, wholly within the
        // stroke, so its colour isn't thinned by antialiasing.
        const auto box = ColourGrid::swatchBox (i, j);
        return image.getPixelAt ((int) box.getX() - 2, (int) box.getCentreY());
    };
    for (const auto& [i, j] : { std::pair{ 1, 4 }, { 3, 13 } })
    {
        const auto ring = ringAt (i, j);
        // The alpha bound leaves room for a see-through outline, while the brightness must still
        // be near white.
        EXPECT_GT (ring.getAlpha(), 120) << i << "," << j;
        EXPECT_GT (ring.getBrightness(), 0.95f) << i << "," << j;
    }
    EXPECT_EQ (ringAt (0, 0).getAlpha(), 0) << "no outline elsewhere";

    // A release between the swatches writes nothing; one on a swatch writes it and closes the menu.
    grid.mouseMove (event ({ 3.0f, 50.0f }));
    // x = 3 is left of the first column, which starts at 6, so the move also has to clear the
    // hover left from before the painting.
    EXPECT_EQ (grid.hovered(), ColourGrid::Cell{});
    grid.mouseUp (event ({ 3.0f, 50.0f }));
    // Still 0 and no close: a release that misses must leave the menu open for another try.
    EXPECT_EQ (*chosen, 0u);
    EXPECT_EQ (closes, 0);
    grid.mouseMove (event (ColourGrid::swatchBox (0, 13).getCentre()));
    grid.mouseUp (event (ColourGrid::swatchBox (0, 13).getCentre()));
    EXPECT_EQ (*chosen, 0xffd9d9d9u);
    EXPECT_EQ (closes, 1);
}

//==================================================================================================
// The handlers on a status of the test's.

struct StudioMenusTest : PageTest
{
    // Made by showTracks, and reset by a test that needs the view to be gone while a callback is
    // still held.
    std::unique_ptr<StudioView> studio;
    // The questions the view asks, kept in place of open dialogs. A test answers one by calling
    // its done with the button and the text.
    std::vector<StudioView::Ask> asked;
    // Each menu the view would open, with the function that takes the chosen id; calling that
    // function is the test's way of clicking an item. The kept copy of the menu also holds on to
    // its custom components, so gridOf's pointer stays good while the entry is here.
    std::vector<std::pair<juce::PopupMenu, std::function<void (int)>>> menus;
    juce::File folder;

    void SetUp() override
    {
        PageTest::SetUp();
        // Cleared after the base's SetUp, so that nothing it puts there stays connected in these
        // tests.
        context.follow = nullptr;
        context.onEdit = nullptr;
        context.part = nullptr;
    }
    void TearDown() override
    {
        // The view goes first, before the folder that a test may have given it files from.
        studio = nullptr;
        // Only a test that made a folder has one to delete; otherwise the path is empty.
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    void showTracks (const std::vector<juce::String>& names)
    {
        // Starts from an empty status, so that nothing from an earlier call or from the fixture
        // shows through. The view is made after the status is filled, and the hooks are in place
        // before a test can click.
        context.shownStatus = {};
        context.shownStatus.songOpen = true;
        context.shownStatus.song.bpm = 120.0;
        context.shownStatus.song.sections = { { "verse", 0, 4, 0.5f } };
        context.shownStatus.trackInfos = tracksNamed (names);
        studio = std::make_unique<StudioView> (context);
        studio->setSize (1348, 500);
        studio->onAsk = [this] (const StudioView::Ask& a) { asked.push_back (a); };
        studio->onMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> chosen) {
            menus.push_back ({ m, std::move (chosen) });
        };
        // Done last, once the status and the size are set, as rightClickHead looks up a track's
        // row by its index.
        studio->buildRows();
    }

    /** A right-click on track's head. */
    void rightClickHead (int track)
    {
        // The height comes from the same rowBox rule and the same 1348 px width that showTracks
        // gives the view, so the click follows the layout if the row heights change.
        const juce::Point<float> at (150.0f,
                                     rules::rowBox (studio->rowIndexOf (track), studio->firstRow, studio->laneHeight, 1348).getCentreY());
        const auto now = juce::Time::getCurrentTime();
        studio->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::rightButtonModifier,
                                             1.0f, 0, 0, 0, 0, studio.get(), studio.get(), now, at, now, 1, false));
    }

    // The first section header at the menu's top level, or an empty string if there is none.
    static juce::String headerOf (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isSectionHeader)
                return it.getItem().text;
        return {};
    }

    // Null if no item has the colour id, or if that item carries no ColourGrid. The menu owns the
    // grid, so the pointer must not be used after the menu has gone.
    static ColourGrid* gridOf (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == rules::trackItem::colour)
                return dynamic_cast<ColourGrid*> (it.getItem().customComponent.get());
        return nullptr;
    }
};

TEST_F (StudioMenusTest, EachAddItemQueuesItsEditOrTrack)
{
    showTracks ({ "Keys", "Bass" });
    // A loop kind's id is passed on as the first argument with 4 as the second, while the writing
    // items pass 0 and a number of their own. A bank sound passes its id less 3000, so 3016
    // becomes 16, with no words. The items that first ask for words or a file have their own tests
    // below.
    const std::pair<int, std::pair<const char*, const char*>> cases[] = {
        { 3, { "queueTrackEdit", "3, 4" } },     { 8, { "queueTrackEdit", "8, 4" } },     { 16, { "queueTrackEdit", "16, 4" } },
        { 1001, { "queueTrackEdit", "0, 13" } }, { 1002, { "queueTrackEdit", "0, 14" } }, { 1004, { "queueTrackEdit", "0, 17" } },
        { 3000, { "addMidiTrack", "0, " } },     { 3016, { "addMidiTrack", "16, " } },    { 2980, { "grainsToTrack", "" } },
    };
    for (const auto& [id, call] : cases)
    {
        context.calls.clear();
        studio->addMenuChosen (id);
        // Exactly one call for each item, and an ASSERT since the next lines read the first entry.
        ASSERT_EQ (context.calls.all().size(), 1u) << id;
        EXPECT_EQ (context.calls.all()[0].name, call.first) << id;
        EXPECT_EQ (context.calls.all()[0].args, call.second) << id;
    }
    context.calls.clear();
    // 0 is what a popup menu gives when it is closed without a choice. The others lie just outside
    // the ranges in use: 17 after the last loop kind, 999 before the writing items, 2981 after the
    // grains and 3017 after the last bank sound.
    for (const int id : { 0, 17, 999, 2981, 3017 })
        studio->addMenuChosen (id);
    EXPECT_TRUE (context.calls.all().empty()) << context.calls.lines().joinIntoString ("; ");

    // The add button opens the add menu over the status's counts.
    context.shownStatus.loopCounts = std::vector<int> (17, 2);
    const auto add = studio->addBounds (2).getCentre();
    const auto now = juce::Time::getCurrentTime();
    studio->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), add, juce::ModifierKeys::leftButtonModifier,
                                         1.0f, 0, 0, 0, 0, studio.get(), studio.get(), now, add, now, 1, false));
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (headerOf (menus[0].first), "add a loop from your library (in key and tempo)");
    // The menu's own callback must lead to the same edit as calling addMenuChosen with 1002 above.
    menus[0].second (1002);
    EXPECT_EQ (context.calls.last ("queueTrackEdit"), "0, 14");
}

TEST_F (StudioMenusTest, TheMidiTrackDialogAddsOnlyWordsThatAreThere)
{
    showTracks ({ "Keys" });
    studio->addMenuChosen (2999);
    ASSERT_EQ (asked.size(), 1u);
    // A reference into asked, so it must not be read after the second addMenuChosen below: that
    // appends to the vector and may move its contents.
    const auto& a = asked[0];
    EXPECT_EQ (a.title, "A MIDI track");
    EXPECT_EQ (a.message, "On the one-shot in your library that fits what you type.");
    EXPECT_EQ (a.field, "words");
    EXPECT_EQ (a.label, "what it should sound like, e.g. a vibrant synth pluck");
    EXPECT_EQ (a.ok, "Add it");
    EXPECT_EQ (a.cancel, "Cancel");
    EXPECT_TRUE (a.edit);
    EXPECT_TRUE (a.text.isEmpty());
    // Neither answer may add a track: in the first the words are only spaces, in the second the
    // dialog was cancelled although it holds good words.
    a.done (true, "   ");
    a.done (false, "a vibrant synth pluck");
    EXPECT_EQ (context.calls.count ("addMidiTrack"), 0);
    // The words arrive trimmed, and -1 takes the place of the bank index, since the words choose
    // the sound.
    a.done (true, "  a vibrant synth pluck ");
    EXPECT_EQ (context.calls.last ("addMidiTrack"), "-1, a vibrant synth pluck");
    // A dialog answered after its view has gone adds nothing.
    studio->addMenuChosen (2999);
    auto late = asked.back().done;
    // Destroys the view while its callback is still held. The callback has to notice this before
    // it touches the view; the count of 1 below is the track added earlier.
    studio = nullptr;
    late (true, "pad");
    EXPECT_EQ (context.calls.count ("addMidiTrack"), 1);
}

TEST_F (StudioMenusTest, TheVocalChoosersHandOnOnlyAnExistingFile)
{
    showTracks ({ "Keys" });
    // Kept in the fixture's member so that TearDown deletes it, also when an ASSERT ends the test
    // early.
    folder = juce::File::createTempFile ("vocal-choice");
    ASSERT_TRUE (folder.createDirectory());
    const auto vocal = folder.getChildFile ("me.wav");
    // The content isn't audio: the menu's handler looks only at whether the file exists and leaves
    // reading it to the call it makes.
    ASSERT_TRUE (vocal.replaceWithText ("x"));
    std::vector<std::pair<juce::String, juce::String>> asks;
    std::function<void (const juce::File&)> answer;
    // Takes the place of the file dialog: it notes what was asked and keeps the callback, so that
    // the test can answer several times. It refers to locals of this test, so no chooser may be
    // opened once the test body has ended.
    studio->onChooseFile = [&] (const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)
    {
        asks.push_back ({ title, patterns });
        answer = std::move (done);
    };
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        { 1003, "Choose your vocal: it becomes a catchy chop hook for this song", "addChopHookFrom", "me.wav" },
        { 1005, "Choose your vocal: it's tuned to the song's key", "addTunedVocal", "me.wav, false" },
        { 1006, "Choose your vocal: it's tuned to the song's key", "addTunedVocal", "me.wav, true" },
    };
    for (const auto& [id, title, call, args] : cases)
    {
        context.calls.clear();
        studio->addMenuChosen (id);
        EXPECT_EQ (asks.back().first, title);
        EXPECT_EQ (asks.back().second, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a");
        // Three answers that must do nothing: no file, as after a cancel; a file that isn't there;
        // and a folder, which exists but isn't a file.
        answer (juce::File());
        answer (folder.getChildFile ("gone.wav"));
        answer (folder);
        EXPECT_TRUE (context.calls.all().empty()) << id;
        // The same callback still works after the refused answers, so a refusal doesn't use it up.
        answer (vocal);
        EXPECT_EQ (context.calls.last (call), args) << id;
    }
}

TEST_F (StudioMenusTest, TheTrackMenuDeletesSeveralHighestFirstAndSkipsATrackThatChanged)
{
    showTracks ({ "Keys", "Bass", "Pad", "Lead", "Drums", "Pluck" });
    studio->pickedTracks = { 1, 3, 5 };
    rightClickHead (5);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (headerOf (menus[0].first), "3 TRACKS");
    // The clicked track is one of the picked ones, so the right-click keeps the picks and the menu
    // acts on all three.
    EXPECT_EQ (studio->pickedTracks, (std::set<int>{ 1, 3, 5 }));
    menus[0].second (rules::trackItem::remove);
    // Highest first, because removing a track moves the later ones down by one. With 1 removed
    // first, the old track 3 would be at 2, and index 3 would hit the old track 4.
    EXPECT_EQ (context.mixRemovals, (std::vector<int>{ 5, 3, 1 }));
    EXPECT_EQ (argsOf ("queueTrackEdit"), (juce::StringArray{ "5, 20", "3, 20", "1, 20" }));
    // The picks are indices, which would point at other tracks after the removal.
    EXPECT_TRUE (studio->pickedTracks.empty());
    EXPECT_TRUE (asked.empty()) << "several tracks go without a question";

    // The same menu again, but track 3 is another track by the time the menu is answered.
    context.calls.clear();
    context.mixRemovals.clear();
    // The status still has all six tracks, since the calls are only recorded here; the picks were
    // cleared by the first removal and have to be set again.
    studio->pickedTracks = { 1, 3, 5 };
    rightClickHead (1);
    // Changed after the menu was opened and before it is answered. The menu remembers which tracks
    // it was made for, so 3 no longer matches and is skipped, while 5 and 1 still go.
    context.shownStatus.trackInfos[3].name = "Lead 2";
    menus.back().second (rules::trackItem::remove);
    EXPECT_EQ (context.mixRemovals, (std::vector<int>{ 5, 1 }));
    EXPECT_EQ (argsOf ("queueTrackEdit"), (juce::StringArray{ "5, 20", "1, 20" }));

    // A right-click off the picks makes the single-track menu of that track.
    studio->pickedTracks = { 1, 3, 5 };
    rightClickHead (2);
    EXPECT_EQ (headerOf (menus.back().first), "PAD");
    // The clicked track replaces the earlier picks, so what is highlighted agrees with what the
    // menu will act on.
    EXPECT_EQ (studio->pickedTracks, (std::set<int>{ 2 }));
}

TEST_F (StudioMenusTest, EachSingleTrackItemActsOnTheClickedTrack)
{
    showTracks ({ "Keys", "Bass", "Pad" });
    // Items 2 to 5 queue the edits 0 to 3, which is the id less 2. Ungroup sets an empty group
    // name, the theme colour sets 0, and grouping in a song without groups takes the name "Group
    // 1".
    const std::tuple<int, const char*, const char*> cases[] = {
        { 2, "queueTrackEdit", "1, 0" }, { 3, "queueTrackEdit", "1, 1" },   { 4, "queueTrackEdit", "1, 2" },
        { 5, "queueTrackEdit", "1, 3" }, { 6, "openAiLayerForTrack", "1" }, { 11, "duplicateTrack", "1" },
        { 13, "setGroup", "1, " },       { 99, "setColour", "1, 0" },       { 12, "setGroup", "1, Group 1" },
    };
    for (const auto& [id, call, args] : cases)
    {
        context.calls.clear();
        // Set afresh for each item, as an item may change the picks, as the removal of several
        // tracks does.
        studio->pickedTracks = { 1 };
        studio->trackMenuChosen (id, studio->trackMenuTarget (1));
        ASSERT_EQ (context.calls.all().size(), 1u) << id << ": " << context.calls.lines().joinIntoString ("; ");
        EXPECT_EQ (context.calls.all()[0].name, call) << id;
        EXPECT_EQ (context.calls.all()[0].args, args) << id;
    }
    studio->trackMenuChosen (10, studio->trackMenuTarget (1));
    studio->trackMenuChosen (1, studio->trackMenuTarget (1));
    // Renaming and removing a single track ask first; the removal of several in the test above
    // doesn't.
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (asked[0].title, "Rename track");
    EXPECT_EQ (asked[1].title, "Remove Bass?");

    // A track renamed or gone while its menu was open is left alone.
    context.calls.clear();
    // Taken while the song has three tracks. After the pop_back index 2 is past the end, so each
    // item must check the target against the present status before it uses the index.
    const auto target = studio->trackMenuTarget (2);
    context.shownStatus.trackInfos.pop_back();
    for (const int id : { 2, 3, 4, 5, 6, 11, 13, 99 })
        studio->trackMenuChosen (id, target);
    EXPECT_TRUE (context.calls.all().empty()) << context.calls.lines().joinIntoString ("; ");
}

TEST_F (StudioMenusTest, TheColourItemSetsTheSwatchOnEveryActedOnTrackAndNothingWithoutOne)
{
    showTracks ({ "Keys", "Bass", "Pad" });
    context.shownStatus.trackInfos[2].colour = 0xff5aa9ff;
    // Tracks 0 and 2 with 1 between them left out, so colouring a whole range instead of the picks
    // would show.
    studio->pickedTracks = { 0, 2 };
    rightClickHead (2);
    ASSERT_EQ (menus.size(), 1u);
    auto* grid = gridOf (menus[0].first);
    ASSERT_NE (grid, nullptr);
    // The view keeps track of the very grid inside the menu, and the copy recorded by the test
    // shares that component.
    EXPECT_EQ (studio->shownColourGrid.getComponent(), grid);

    // Closed without a swatch: the item's id alone changes nothing.
    menus[0].second (rules::trackItem::colour);
    EXPECT_EQ (context.calls.count ("setColour"), 0);

    // A new menu comes with a new grid, so the pointer from the first one is replaced too.
    rightClickHead (2);
    grid = gridOf (menus.back().first);
    // There is no open menu to close, so closing does nothing here. The test passes on the item's
    // id itself further down, as the menu would.
    grid->close = [] {};
    grid->setSize (324, 100);
    const auto at = ColourGrid::swatchBox (0, 13).getCentre();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, grid, grid, now, at, now, 1,
                              false);
    // The move comes before the release, as with a real mouse, so the swatch is the hovered one
    // when the button goes up.
    grid->mouseMove (e);
    grid->mouseUp (e);
    menus.back().second (rules::trackItem::colour);
    // The colour is sent once for each acted-on track, in rising order, as ARGB in hex.
    EXPECT_EQ (argsOf ("setColour"), (juce::StringArray{ "0, ffd9d9d9", "2, ffd9d9d9" }));
    menus.back().second (rules::trackItem::themeColour);
    // The calls weren't cleared, so the first two entries are those from the swatch. A colour of 0
    // gives the track back to the theme, even though the grid's choice is still set.
    EXPECT_EQ (argsOf ("setColour"), (juce::StringArray{ "0, ffd9d9d9", "2, ffd9d9d9", "0, 0", "2, 0" }));
}

//==================================================================================================
// On the processor's harness.

TEST_F (PageTest, AnEmptyAudioTrackAndAColourReachTheHarnessSong)
{
    openSong ("studio-menus");
    // From here the view works on the processor's real song and not only on recorded calls, and
    // folderOf tells it where that song's files are.
    context.job = &p.song;
    context.folderOf = [this] { return p.song.songFolder(); };
    const auto voice = p.song.songFolder().getChildFile ("voice");
    // Emptied first, so that the count of two files below can only be the old take and the new
    // one.
    voice.deleteRecursively();
    ASSERT_TRUE (voice.createDirectory());
    // A take of that name left from before: the new one goes beside it, the track keeps its name.
    ASSERT_TRUE (voice.getChildFile ("Audio 01 (empty).wav").replaceWithText ("kept"));
    StudioView studio (context);
    studio.setSize (1348, 500);
    // Compared with later on, so the test doesn't depend on how many tracks the harness song has.
    const auto before = (int) p.song.getStatus().trackInfos.size();

    studio.addMenuChosen (rules::addItem::audioTrack);
    const auto files = voice.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (files.size(), 2);
    // The old take must not be overwritten.
    EXPECT_EQ (voice.getChildFile ("Audio 01 (empty).wav").loadFileAsString(), "kept");
    // The order in which the files are found isn't fixed, so the new take is the one that doesn't
    // have the old name.
    const auto made = files[0].getFileName() == "Audio 01 (empty).wav" ? files[1] : files[0];
    expectEmptyTake (made);

    // The file is there at once, but the track may come later, so the wait runs the message loop
    // in 20 ms steps until the count changes or 20 s have passed. On a timeout the ASSERT below
    // fails on the count.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < until && (int) p.song.getStatus().trackInfos.size() == before)
        sv::plugin::HeadlessHost::pumpMessages (20);
    const auto status = p.song.getStatus();
    ASSERT_EQ ((int) status.trackInfos.size(), before + 1);
    // The number comes from the tracks and not from the files, so the track is 01 although a file
    // of that name was already there.
    EXPECT_EQ (status.trackInfos.back().name, "vocal (Audio 01)");
    EXPECT_TRUE (juce::File (status.trackInfos.back().file).existsAsFile()) << status.trackInfos.back().file;
    // The new track now counts as one audio vocal, so the next name is 02.
    EXPECT_EQ (rules::audioTrackName (status.trackInfos), "Audio 02");

    // The colour grid's swatch on two picked tracks, set at once under the job's lock.
    studio.pickedTracks = { 0, 2 };
    // The target's colour is the value the grid would write into. Setting it directly stands for a
    // released swatch, and the item's id then applies it.
    auto target = studio.trackMenuTarget (2);
    *target.colour = ColourGrid::swatchColour (2, 5);
    studio.trackMenuChosen (rules::trackItem::colour, target);
    const auto coloured = p.song.getStatus();
    EXPECT_EQ (coloured.trackInfos[0].colour, ColourGrid::swatchColour (2, 5));
    // The track between the two picked ones keeps 0, the value for no colour of its own.
    EXPECT_EQ (coloured.trackInfos[1].colour, 0u);
    EXPECT_EQ (coloured.trackInfos[2].colour, ColourGrid::swatchColour (2, 5));
}
} // namespace
