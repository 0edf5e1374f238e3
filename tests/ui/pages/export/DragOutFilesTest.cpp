// The drag-out row's files as functions of a status copy, the processor's side (the fake's) and the
// host: the lists never look at the disk, the drags keep only existing files, the marker file follows
// the host; and the sections panel's entries, card and cells.

#include "ui/pages/PageFixture.h"

#include "ui/look/LookTestSupport.h"
#include "ui/pages/export/DragOutFiles.h"
#include "ui/pages/export/SectionsPanel.h"

#include <atomic>
#include <map>
#include <mutex>

namespace
{
using sv::ui::Host;
using svtest::PageTest;
namespace dragout = sv::ui::dragout;

// A real folder for the length of one test: the constructor creates it and the destructor deletes
// it with everything in it, so tests can leave their files behind. Copying one would delete the
// folder twice, so it is held as a member and used in place.
struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("dragout");
    // createTempFile only picks an unused name. Without createDirectory there would be no folder,
    // and file() could not write into it.
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }

    // Writes a one-character file and returns its path. Tests that need a missing file take
    // dir.getChildFile instead, which names a path without creating anything.
    juce::File file (const juce::String& name) const
    {
        const auto f = dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("x"));
        return f;
    }
};

/** The fake's side hands out named files; what it was asked for is counted (from either thread). */
class DragOutTest : public PageTest
{
protected:
    TempFolder temp;
    // The exportFile callback reads this map without a lock, so changing it while a call may still
    // be running on another thread would be a data race.
    std::map<juce::String, juce::File> files; // by the side's names; set before the calls
    // Guards asked, not files.
    std::mutex askedLock;
    std::map<juce::String, int> asked;

    void SetUp() override
    {
        PageTest::SetUp();
        // A name that is not in files is still counted, then answered with an empty File. That is
        // how a test plays a file that could not be made, and how it can tell "asked and failed"
        // from "never asked".
        context.exportFile = [this] (const juce::String& name)
        {
            const std::lock_guard<std::mutex> l (askedLock);
            ++asked[name];
            const auto found = files.find (name);
            return found != files.end() ? found->second : juce::File();
        };
    }

    // Looking up a name that was never asked for inserts it with a count of 0. A later
    // asked.empty() would then be false, so the map needs a clear between the two.
    int askedFor (const juce::String& name)
    {
        const std::lock_guard<std::mutex> l (askedLock);
        return asked[name];
    }

    // An open song with two tracks whose folder exists, while its MIDI, mix and stem paths name
    // files that are never created. A list that checked the disk for them would therefore come
    // back without them.
    sv::song::job::Status song() const
    {
        sv::song::job::Status s;
        s.songOpen = true;
        s.song.title = "Night Drive";
        s.rendered.folder = temp.dir;
        s.rendered.midi = temp.dir.getChildFile ("gone.mid");
        s.rendered.mix = temp.dir.getChildFile ("gone mix.wav");
        for (const char* stem : { "a.wav", "b.wav" })
        {
            sv::song::TrackInfo info;
            info.file = temp.dir.getChildFile (stem).getFullPathName();
            s.trackInfos.push_back (info);
        }
        return s;
    }
};

TEST_F (DragOutTest, TheListsNameTheStatusPathsWithoutLookingAtTheDisk)
{
    const auto s = song();
    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    EXPECT_EQ (dragout::midiFiles (s), juce::StringArray (path (s.rendered.midi))) << "listed though it does not exist";
    EXPECT_EQ (dragout::stemFiles (s), (juce::StringArray{ s.trackInfos[0].file, s.trackInfos[1].file }));
    EXPECT_EQ (dragout::mixFiles (s), juce::StringArray (path (s.rendered.mix)));
    EXPECT_EQ (dragout::folderFiles (s), juce::StringArray (path (temp.dir)));

    // The copy keeps all its paths and tracks, so the lists can be empty here for one reason:
    // songOpen is false.
    auto closed = s;
    closed.songOpen = false;
    for (const auto& list : { dragout::midiFiles (closed), dragout::stemFiles (closed), dragout::mixFiles (closed),
                              dragout::folderFiles (closed), dragout::chordsAndBassFiles (closed) })
        EXPECT_TRUE (list.isEmpty());
    EXPECT_TRUE (dragout::sectionEntries (closed).empty());
}

TEST_F (DragOutTest, TheDragsKeepOnlyExistingFiles)
{
    auto& side = context.dragSide();
    const auto midi = temp.file ("Night Drive - midi.mid");
    files["allMidi"] = midi;
    EXPECT_EQ (dragout::midiDrag (side), juce::StringArray (midi.getFullPathName()));
    // The folder does exist, so a plain existence test would let it through. The drag has to ask
    // for an existing file.
    files["allMidi"] = temp.dir; // a folder in its place
    EXPECT_TRUE (dragout::midiDrag (side).isEmpty());
    files.erase ("allMidi");
    EXPECT_TRUE (dragout::midiDrag (side).isEmpty());

    // Five tracks, the third's print fails and the fifth's names no file: the rest go, in order.
    auto s = song();
    // The three added tracks have default infos, and a.wav and b.wav do not exist. What comes back
    // must therefore be the prints the side returns for track indexes 0 to 4, not the paths in the
    // status.
    s.trackInfos.resize (5);
    std::vector<juce::File> prints;
    for (int i = 0; i < 5; ++i)
        prints.push_back (i == 2   ? temp.dir.getChildFile ("never printed.wav")
                          : i == 4 ? juce::File()
                                   : temp.file ("print" + juce::String (i)));
    // Holds prints by reference, so the callback is good only while this test body runs. The
    // vector is complete before the first call.
    context.dragFile = [&prints] (int track) { return prints[(size_t) track]; };
    EXPECT_EQ (dragout::stemsDrag (s, side),
               (juce::StringArray{ prints[0].getFullPathName(), prints[1].getFullPathName(), prints[3].getFullPathName() }));
}

TEST_F (DragOutTest, TheMixDragIsTheMasterWhileItIsOnElseTheBounce)
{
    const auto mastered = temp.file ("mastered.wav"), bounce = temp.file ("bounce.wav");
    struct Case
    {
        bool masterOn, masteredThere, bounceThere;
        juce::String expected;
    };
    const Case cases[] = {
        { false, true, true, "bounce" },  // no master: the bounce, though a master file lies there
        { true, true, true, "mastered" }, // the master on
        { true, false, true, "bounce" },  // on, but no master could be made
        { true, false, false, "" },       { false, false, false, "" },
    };
    for (const auto& c : cases)
    {
        context.exportMasterOn = c.masterOn;
        // Each case starts with no files, so a master or bounce left from the case before cannot
        // satisfy it.
        files.clear();
        if (c.masteredThere)
            files["mastered"] = mastered;
        if (c.bounceThere)
            files["mixNow"] = bounce;
        const auto dragged = dragout::mixDrag (context.dragSide());
        // Joining with a bar also checks the number of files: two paths would contain the
        // separator and could not equal the single expected path. An empty list joins to an empty
        // string.
        EXPECT_EQ (dragged.joinIntoString ("|"), c.expected.isEmpty() ? "" : temp.dir.getChildFile (c.expected + ".wav").getFullPathName())
            << c.masterOn << c.masteredThere << c.bounceThere;
    }
    EXPECT_EQ (dragout::mixLabel (true), "drag master");
    EXPECT_EQ (dragout::mixLabel (false), "drag mix");
}

TEST_F (DragOutTest, TheMarkerFileFollowsTheHost)
{
    files["flpMarkers"] = temp.file ("Night Drive - FL markers.flp");
    files["cueWav"] = temp.file ("Night Drive - markers.wav");
    files["locatorsMidi"] = temp.file ("Night Drive - locators.mid");
    const auto helper = temp.file ("Brakkensol Helper.amxd");
    auto s = song();
    // The helper device reaches markerFiles through the status and not through the side, so the
    // Ableton Live case expects a file although nothing is asked for.
    s.ableton = helper.getFullPathName();
    // Set before the loop because the cue WAV is made inside it; the rate recorded then is
    // compared at the end.
    context.rate = 44100.0;

    struct Case
    {
        Host host;
        const char* made; // the side's file asked for, or none
        juce::File expected;
    };
    const Case cases[] = {
        { Host::flStudio, "flpMarkers", files["flpMarkers"] },
        { Host::bitwigStudio, nullptr, {} },
        { Host::logic, "cueWav", files["cueWav"] },
        { Host::reaper, "cueWav", files["cueWav"] },
        { Host::abletonLive, nullptr, helper }, // looked for, never written
        { Host::studioOne, "locatorsMidi", files["locatorsMidi"] },
        { Host::other, "locatorsMidi", files["locatorsMidi"] },
        { Host::standalone, "locatorsMidi", files["locatorsMidi"] },
    };
    for (const auto& c : cases)
    {
        // Counts start again for each host, otherwise the second host using cueWav or locatorsMidi
        // would see the calls of the first.
        asked.clear();
        const auto got = dragout::markerFiles (c.host, s, context.dragSide());
        EXPECT_EQ (got.joinIntoString ("|"), c.expected == juce::File() ? "" : c.expected.getFullPathName()) << (int) c.host;
        // Sums the calls over all names, so a host that gets the right file but also has another
        // one made still fails. The sum is taken before askedFor, which may add an entry.
        int calls = 0;
        for (const auto& [name, count] : asked)
            calls += count;
        EXPECT_EQ (calls, c.made != nullptr ? 1 : 0) << (int) c.host;
        if (c.made != nullptr)
            EXPECT_EQ (askedFor (c.made), 1) << (int) c.host;
    }
    EXPECT_EQ (context.cueWavRate.load(), 44100.0) << "the cue WAV is made at the processor's rate";

    // Missing files: nothing to drag, in every host.
    helper.deleteFile();
    EXPECT_TRUE (dragout::markerFiles (Host::abletonLive, s, context.dragSide()).isEmpty()) << "the helper device deleted";
    files.clear();
    for (const auto host : { Host::flStudio, Host::logic, Host::standalone })
        EXPECT_TRUE (dragout::markerFiles (host, s, context.dragSide()).isEmpty()) << (int) host;

    // No song: nothing is asked for.
    asked.clear();
    // The files and the helper are already gone, so empty lists prove little here. The check that
    // counts is asked.empty(): a closed song must be noticed before the side is asked to make
    // anything.
    s.songOpen = false;
    for (const auto host : { Host::flStudio, Host::logic, Host::standalone, Host::abletonLive })
        EXPECT_TRUE (dragout::markerFiles (host, s, context.dragSide()).isEmpty());
    EXPECT_TRUE (asked.empty());
}

TEST_F (DragOutTest, TheMarkerKeyMovesWithTheSongItsFolderTheHelperAndTheRate)
{
    const auto s = song();
    // The base key. Each copy below changes one thing against it, so a key that ignored that field
    // would compare equal and fail.
    const auto key = dragout::markerKey (s, 48000.0);
    EXPECT_EQ (key, dragout::markerKey (s, 48000.0));
    EXPECT_NE (key, dragout::markerKey (s, 44100.0));
    auto edited = s;
    ++edited.songVersion;
    EXPECT_NE (key, dragout::markerKey (edited, 48000.0));
    auto moved = s;
    moved.rendered.folder = temp.dir.getChildFile ("renamed");
    EXPECT_NE (key, dragout::markerKey (moved, 48000.0));
    auto helper = s;
    helper.ableton = "/device.amxd";
    EXPECT_NE (key, dragout::markerKey (helper, 48000.0));
    EXPECT_NE (dragout::MarkerKey(), dragout::markerKey (sv::song::job::Status(), 0.0)) << "a list never made matches no song";
}

TEST_F (DragOutTest, TheChordsPillListsItsFileWhenThereElseTheFolder)
{
    const auto s = song();
    // No side is involved in this list: with no such file on disk it falls back to the folder, and
    // once the file exists under the song's title in that folder it is found by its name.
    EXPECT_EQ (dragout::chordsAndBassFiles (s), juce::StringArray (temp.dir.getFullPathName()));
    const auto made = temp.file ("Night Drive - chords and bass.mid");
    EXPECT_EQ (dragout::chordsAndBassFiles (s), juce::StringArray (made.getFullPathName()));
    // The drag goes through the side instead, so the file has to be registered there as well as
    // lie on disk.
    files["chordsAndBassMidi"] = made;
    EXPECT_EQ (dragout::chordsAndBassDrag (context.dragSide()), juce::StringArray (made.getFullPathName()));
}

TEST_F (DragOutTest, SectionEntriesAreCapitalisedAndCountBarsFromOne)
{
    auto s = song();
    // The second number is the section's first bar counted from 0, so a start of 8 is shown as bar
    // 9 and 24 as bar 25. The unnamed section stays in the list with an empty name.
    s.song.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 8, 0.5f }, { "chorus", 16, 8, 0.9f }, { "", 24, 4, 0.1f } };
    const std::vector<std::pair<juce::String, int>> expected{ { "Intro", 1 }, { "Verse", 9 }, { "Chorus", 17 }, { "", 25 } };
    EXPECT_EQ (dragout::sectionEntries (s), expected);
    // The first letter is raised and the rest is left as it is, so the capital inside the name
    // survives.
    EXPECT_EQ (dragout::displayName ("pre-Chorus 2"), "Pre-Chorus 2");
    EXPECT_EQ (dragout::sectionsDawName (Host::flStudio), "FL Studio");
    EXPECT_EQ (dragout::sectionsDawName (Host::bitwigStudio), "Bitwig");
}

//==================================================================================================
// The sections panel.

TEST (SectionsPanelCard, TheCardCloseBoxAndCellsFollowTheSizeAndTheCount)
{
    struct Case
    {
        int w, h, n, rows;
        juce::Rectangle<int> card, close;
    };
    // Five entries need 3 rows, two to a row rounded up. The height is 250 plus 40 a row, so 370,
    // and centring gives x (1120 - 560) / 2 = 280 and y (760 - 370) / 2 = 195. Twelve entries
    // would want 490, but a 300 high panel caps the card at 260. The close box starts 50 left of
    // the card's right edge and 18 below its top.
    const Case cases[] = {
        { 1120, 760, 5, 3, { 280, 195, 560, 370 }, { 790, 213, 30, 30 } },
        { 1120, 760, 3, 2, { 280, 215, 560, 330 }, { 790, 233, 30, 30 } },
        { 500, 300, 12, 6, { 20, 20, 460, 260 }, { 430, 38, 30, 30 } }, // narrow and short: H - 40 high
    };
    for (const auto& c : cases)
    {
        const auto card = SectionsPanel::cardFor (c.w, c.h, c.n);
        EXPECT_EQ (card.rows, c.rows) << c.n;
        EXPECT_EQ (card.card, c.card) << c.n;
        EXPECT_EQ (card.closeBox, c.close) << c.n;
    }

    // Intro, Verse left; Chorus right at the top; five: the fourth and fifth right in rows 0 and 1.
    const float lx = 314.0f, ly = 400.0f, lw = 492.0f, cw2 = lw * 0.5f - 8.0f;
    // The second argument is the number of rows: indexes below it fill the left column downwards,
    // the others the right. A cell is 492 / 2 - 8 = 238 wide, so the right column starts at 314 +
    // 238 + 16 = 568. Rows are 40 apart and cells 34 high, which leaves 6 between them.
    EXPECT_EQ (SectionsPanel::cellFor (0, 2, lx, ly, lw), juce::Rectangle<float> (lx, ly, cw2, 34.0f));
    EXPECT_EQ (SectionsPanel::cellFor (1, 2, lx, ly, lw), juce::Rectangle<float> (lx, ly + 40.0f, cw2, 34.0f));
    EXPECT_EQ (SectionsPanel::cellFor (2, 2, lx, ly, lw), juce::Rectangle<float> (lx + cw2 + 16.0f, ly, cw2, 34.0f));
    EXPECT_EQ (SectionsPanel::cellFor (3, 3, lx, ly, lw).getPosition(), juce::Point<float> (lx + cw2 + 16.0f, ly));
    EXPECT_EQ (SectionsPanel::cellFor (4, 3, lx, ly, lw).getPosition(), juce::Point<float> (lx + cw2 + 16.0f, ly + 40.0f));
}

// The release of a single click that did not move: the press position equals the release position
// and the dragged flag is false.
juce::MouseEvent upAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0, 0, 0, 0, &c, &c, now, { x, y }, now,
                             1, false);
}

TEST (SectionsPanelClose, OutsideTheCardTheCrossAndABareEscapeClose)
{
    int closed = 0;
    // Five entries give the 3-row card that the click positions below are worked out from. The
    // callback just counts, so the panel stays up and can be clicked again after a close.
    SectionsPanel panel ({ { "Intro", 1 }, { "Verse", 9 }, { "Chorus", 17 }, { "Bridge", 25 }, { "Outro", 33 } }, "Bitwig",
                         [&] { ++closed; });
    panel.setSize (1120, 760);
    struct Click
    {
        float x, y;
        bool closes;
    };
    // The card (280, 195, 560, 370); its close box 790..820 x 213..243, right and bottom edges outside.
    const Click clicks[] = { { 560, 380, false }, { 280, 195, false }, { 839, 564, false }, { 789, 230, false }, { 820, 230, false },
                             { 790, 213, true },  { 819, 242, true },  { 279, 380, true },  { 560, 565, true },  { 10, 10, true } };
    // The points sit on both sides of each limit: (839, 564) is the card's last pixel and (560,
    // 565) the first row below it, while (819, 242) is the last pixel of the close box and x 820
    // is already outside.
    for (const auto& c : clicks)
    {
        const int before = closed;
        panel.mouseUp (upAt (panel, c.x, c.y));
        EXPECT_EQ (closed - before, c.closes ? 1 : 0) << c.x << ", " << c.y;
    }

    const int before = closed;
    // False tells JUCE the key was not used, so it can go on to other components. Escape with a
    // modifier has to be passed on in the same way.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (closed, before);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, before + 1);
}

TEST (SectionsPanelPaint, TheCardCrossTextsAndCellsLandWhereTheGeometrySays)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (0);
    const auto& t = *sv::ui::theme (0);
    for (const juce::String daw : { "FL Studio", "Bitwig" })
    {
        SCOPED_TRACE (daw);
        // Three entries make 2 rows, hence the 330 high card at y 215. The close callback can be
        // null because this test paints and never clicks.
        SectionsPanel panel ({ { "Intro", 1 }, { "Verse", 9 }, { "Chorus", 17 } }, daw, nullptr);
        panel.setLookAndFeel (&look);
        panel.setSize (1120, 760);
        const auto d = svtest::drawComponent (panel);
        // The drawing is already captured in d, so the panel can let go of the look here; the
        // checks below read d alone.
        panel.setLookAndFeel (nullptr);

        // The card (280, 215, 560, 330): its rounded corner is left as the dim backdrop, its inside is not.
        const auto backdrop = d.at (5, 5);
        EXPECT_EQ (backdrop.getAlpha(), 0xa8);
        EXPECT_TRUE (svtest::near (d.at (282, 217), backdrop)) << "the corner is rounded off";
        EXPECT_FALSE (svtest::near (d.at (300, 500), backdrop, 6)) << "the card";
        // The cross: its centre (cx + cw - 35, cy + 33) is lit, the box's corner beside it is not.
        EXPECT_GT (d.at (805, 248).getBrightness(), d.at (795, 238).getBrightness() + 0.1f);

        // The recorded texts are looked up without their spaces, so the host's name loses its
        // space too: "FL Studio" is searched as "FLStudio".
        const auto* heading = d.find ("Addthemasmarkersin" + daw.removeCharacters (" "));
        ASSERT_NE (heading, nullptr);
        EXPECT_NEAR (heading->x, 314.0f, 2.0f);
        EXPECT_NE (d.find ("YOURSONG'SSECTIONS"), nullptr);
        EXPECT_NE (daw == "FL Studio" ? d.startingWith ("Easiest:") : d.startingWith ("Bitwigcan't"), nullptr);

        // Intro, Verse left and Chorus right, each name and bar inside its cell.
        const auto* intro = d.find ("Intro");
        const auto* verse = d.find ("Verse");
        const auto* chorus = d.find ("Chorus");
        const auto* bar17 = d.find ("BAR17");
        // An ASSERT and not an EXPECT, because the lines below dereference these pointers and a
        // missing text must end the test first.
        ASSERT_TRUE (intro != nullptr && verse != nullptr && chorus != nullptr && bar17 != nullptr && d.find ("BAR1") != nullptr &&
                     d.find ("BAR9") != nullptr);
        // The left column starts at 314 and the name is inset by 14. In the right column the same
        // inset gives 328 + 238 + 16 = 582.
        EXPECT_NEAR (intro->x, 328.0f, 2.0f);
        EXPECT_NEAR (verse->x, 328.0f, 2.0f);
        EXPECT_NEAR (verse->baseline - intro->baseline, 40.0f, 0.5f);
        EXPECT_NEAR (chorus->baseline, intro->baseline, 0.5f);
        const float cw2 = 492.0f * 0.5f - 8.0f;
        EXPECT_NEAR (chorus->x, 328.0f + cw2 + 16.0f, 2.0f);
        // The text must end past 582 + 119 = 701, in the right half of the cell, and before the
        // cell's right edge at 806.
        EXPECT_GT (bar17->lastX, chorus->x + cw2 * 0.5f) << "the bar is right-justified";
        EXPECT_LT (bar17->lastX, 314.0f + 492.0f);
        (void) t;
    }
}
} // namespace
