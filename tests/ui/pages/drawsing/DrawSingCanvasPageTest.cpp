// The Draw & sing page's canvas painted over the processor's song job: picked and plain notes, the
// key column, the darkening after the section, the marker, the captions, the handles of a note still
// as sung in a hand-made take with their label, the playhead, and the zoom and hit tests the page
// answers with.

#include "ui/pages/PageFixture.h"

#include "ui/look/LookTestSupport.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

namespace
{
class DrawSingCanvasPage : public svtest::PageTest
{
protected:
    std::unique_ptr<DrawSing> page;

    /** The fixture's song on its chorus (bars 5 to 8, 16 beats at 120 BPM, D minor), the page at
        1060 by 638: a grid 640 wide from x 62 and rows 16 high from y 70, the top one 79. Showing 32
        beats, a beat is 20 px. */
    void SetUp() override
    {
        PageTest::SetUp();
        auto folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing canvas");
        folder.getChildFile ("voice").deleteRecursively();
        openSong ("drawsing canvas");
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1060, 638);
        page->refresh (tick());
        page->viewBeats = 32.0;
    }

    static DrawSing::Note note (double start, int pitch, int id, const char* word = "")
    {
        DrawSing::Note n;
        n.start = start;
        n.length = 2.0;
        n.pitch = pitch;
        n.id = id;
        n.word = word;
        return n;
    }

    /** A take that sang the page's notes as they are now. */
    void singTheNotes()
    {
        auto take = std::make_shared<DrawSing::Voiced>();
        take->heardNotes = page->notes;
        take->bpm = 120.0;
        take->levelFrames.assign (2000, 0.6f);
        take->pitchFrames.assign (2000, 74.0);
        page->voiced = take;
    }

    svtest::Drawing draw() const { return svtest::drawComponent (*page); }
};

TEST_F (DrawSingCanvasPage, PickedAndPlainNotesTheKeysTheSectionsEndAndTheMarker)
{
    ASSERT_EQ (page->sectionBox.getSelectedItemIndex(), 1);
    page->notes = { note (1.0, 77, 1), note (5.0, 77, 2) }; // x 82..122 and 162..202, y 103..117
    page->selected = 0;
    page->markerBeat = 3.0; // x 122
    const auto d = draw();

    EXPECT_TRUE (svtest::near (d.at (102, 110), theme->accentLight)) << "the current note is picked";
    EXPECT_TRUE (svtest::near (d.at (182, 110), theme->accent)) << "the other is not";
    EXPECT_EQ (d.at (30, 94), juce::Colour (0xff1a1a1f)) << "78 is an F sharp: a black key";
    EXPECT_EQ (d.at (30, 78), juce::Colour (0xff2a2a31)) << "79 is a G";

    // Row 79 in both: beat 12.5 inside the 16-beat section, beat 20.5 after it.
    const auto inside = d.at (312, 78), after = d.at (472, 78);
    EXPECT_LT (after.getRed() * 3, inside.getRed() * 2) << "darker after the section's end";
    EXPECT_TRUE (svtest::near (d.at (122, 58), juce::Colour (0xff3fd2e8))) << "the marker's triangle";

    for (const char* text : { "YOURWORDS", "WHILEYOUDRAW", "YOURVOICEANDTHESECTION" })
        EXPECT_NE (d.find (text), nullptr) << text;
    EXPECT_NE (d.find ("5678910111213"), nullptr) << "the song's bars 5 to 13 along the ruler, on one baseline";
    EXPECT_NE (d.startingWith ("You can draw and hear notes"), nullptr) << "no helper here";
    EXPECT_EQ (d.startingWith ("BARS"), nullptr) << "the toolbar leaves the range no room at this width";

    page->setBounds (0, 0, 1600, 638);
    const auto wide = draw();
    EXPECT_NE (wide.find ("BARS1TO8"), nullptr);
    EXPECT_NE (wide.startingWith ("Click: a note. Drag: move it"), nullptr);
    page->setBounds (0, 0, 1060, 638);

    // The picked ones once the current note is among them.
    page->picked = { 1, 2 };
    EXPECT_TRUE (svtest::near (draw().at (182, 110), theme->accentLight));
}

TEST_F (DrawSingCanvasPage, HandlesAndTheirLabelShowOnlyForANoteStillAsSung)
{
    page->notes = { note (1.0, 74, 1, "la") }; // handle 0 centred at (86, 144), on the E flat row
    page->selected = 0;
    const auto roll = juce::Colour (0xff0b0b0e);
    EXPECT_TRUE (page->handleRect (0).isEmpty());
    EXPECT_TRUE (svtest::near (draw().at (86, 144), roll)) << "no take: no handles";

    singTheNotes();
    ASSERT_EQ (page->handleRect (0), juce::Rectangle<float> (80.5f, 138.5f, 11.0f, 11.0f));
    page->hoverHandle = 1;
    auto d = draw();
    EXPECT_TRUE (svtest::near (d.at (86, 144), juce::Colour (24, 22, 43), 4)) << "the handle's dark fill";
    EXPECT_NE (d.find ("FinePitch0cents"), nullptr) << "the hovered handle's label";

    page->notes[0].fc = 20.0f; // an inner dot in the light accent
    page->hoverHandle = -1;
    d = draw();
    EXPECT_TRUE (svtest::near (d.at ((int) page->handleRect (1).getCentreX(), 144), theme->accentLight, 8));
    EXPECT_EQ (d.find ("FinePitch20cents"), nullptr) << "no label unless hovered or dragged";

    page->notes[0].word = "lo"; // needs the helper again
    EXPECT_TRUE (page->handleRect (0).isEmpty());
    EXPECT_TRUE (svtest::near (draw().at (86, 144), roll));
}

TEST_F (DrawSingCanvasPage, ThePlayheadShowsWhileTheSongRollsAndTheRubberBandOverAll)
{
    // The chorus starts 8 s in; 9.5 s is its beat 3, x 122.
    context.playhead.position = 9.5 * 48000.0;
    EXPECT_FALSE (svtest::near (draw().at (122, 300), juce::Colours::white, 20));
    context.rolling = true;
    EXPECT_EQ (draw().at (122, 300), juce::Colours::white);
    context.playhead.position = 7.0 * 48000.0; // before the section: left of the grid
    EXPECT_FALSE (svtest::near (draw().at (62, 300), juce::Colours::white, 20));

    const auto before = draw().at (350, 350);
    page->bandActive = true;
    page->bandFrom = { 400.0f, 400.0f };
    page->bandTo = { 300.0f, 300.0f };
    const auto d = draw();
    EXPECT_GT (d.at (350, 350).getBrightness(), before.getBrightness() + 0.03f) << "its light fill";
    EXPECT_GT (d.at (300, 350).getBrightness(), 0.5f) << "its outline";
}

TEST_F (DrawSingCanvasPage, ZoomAndTheHitTestsAnswerForThePage)
{
    page->viewBeats = 16.0;
    page->zoomInButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (page->viewBeats, 8.0);
    EXPECT_EQ (page->viewStart, 4.0) << "the middle beat 8 stays in the middle";
    page->zoom (2.0, 62.0f);
    EXPECT_EQ (page->viewStart, 0.0) << "beat 4 would stay left, but a 16-beat section ends there";
    EXPECT_EQ (page->viewBeats, 16.0);
    page->zoom (0.5, 702.0f);
    EXPECT_EQ (page->viewStart, 8.0) << "the last beat stays at the right edge";

    page->viewStart = 0.0;
    page->viewBeats = 16.0;

    page->notes = { note (0.0, 79, 1), note (1.0, 79, 2) };
    EXPECT_EQ (page->noteAt ({ 62.0f, 78.0f }), 0);
    EXPECT_EQ (page->noteAt ({ 130.0f, 78.0f }), 1) << "the overlap hits the later note";
    EXPECT_EQ (page->pitchAt (120.0f), 76);
    EXPECT_EQ (page->handleAt ({ 66.0f, 64.0f }), -1);
    singTheNotes();
    page->selected = 0;
    EXPECT_EQ (page->handleAt ({ 66.0f, 64.0f }), 0);

    page->setBounds (0, 0, 400, 120); // no grid, no rows
    page->zoom (0.5, -1.0f);
    EXPECT_EQ (page->viewBeats, 16.0);
    EXPECT_EQ (page->pitchAt (300.0f), page->topPitch);
    draw(); // paints without a roll
}
} // namespace
