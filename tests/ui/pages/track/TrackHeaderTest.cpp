// The dock's header, ruler and controls as painted and clicked: the empty state, a loop's bar lines,
// the waveform that waits for its worker, the panel buttons' slots, the ruler's gestures and the
// header buttons' edits.

#include "ui/pages/PageFixture.h"

#include "support/AudioFixtures.h"
#include "support/TempDir.h"
#include "ui/pages/track/TrackEditor.h"
#include "ui/pages/track/TrackHeaderRules.h"

namespace
{
using sv::song::TrackInfo;
namespace dock = sv::ui::trackdock;

// The pixel positions in the tests below hold for this size: the ruler box spans y 62 to 288 and
// its inner area x 24 to 1176.
constexpr int width = 1200, height = 320;
constexpr int centreY = 175; // the waveform's middle: 102 + 146 / 2
const juce::Colour boxColour (0xff0a0a0b);

TrackInfo named (const juce::String& name, bool vocal = false, bool tuned = false)
{
    TrackInfo info;
    info.name = name;
    info.source = "library: Piano_Loop_Cmin";
    info.vocal = vocal;
    info.tuned = tuned;
    return info;
}

// A count of 0 stands for the whole loop. The audio path goes into samplePath, while the tests
// give a track that is not a loop its path in file.
TrackInfo loopOf (int bars, const juce::String& sample, int start = 0, int count = 0)
{
    auto info = named ("guitar loop");
    info.isLoop = true;
    info.loopBars = bars;
    info.regionStart = start;
    info.regionBars = count;
    info.samplePath = sample;
    return info;
}

// Builds an event straight from a position, so a test can call the editor's mouse handlers without
// a window or a real pointer. The same position also serves as the mouse-down position.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), clicks, false);
}

// A colour seen through alpha over what lies below (the box unless named).
juce::Colour over (juce::Colour top, float alpha, juce::Colour below = boxColour)
{
    return below.overlaidWith (top.withAlpha (alpha));
}

::testing::AssertionResult near (juce::Colour got, juce::Colour want, int tolerance = 4)
{
    const auto off = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    // Compares red, green and blue one by one and leaves alpha out, so a check for an unpainted
    // pixel has to read alpha itself. The tolerance takes up rounding in the blending.
    if (off (got.getRed(), want.getRed()) <= tolerance && off (got.getGreen(), want.getGreen()) <= tolerance &&
        off (got.getBlue(), want.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDisplayString (true) << ", want " << want.toDisplayString (true);
}

// A test sets the context and the open track, then paints into an image and reads pixels, or calls
// the handlers and reads the edits the context recorded. The editor is built before SetUp runs,
// yet sees what is set later, as it reads the context when it paints or acts.
class TrackHeader : public svtest::PageTest
{
protected:
    TrackEditor editor{ context, theme };
    std::vector<std::function<void()>> held; // counted workers, run when the test says

    void SetUp() override
    {
        PageTest::SetUp();
        // The status, kinds and parts are the test's own; workers wait for the test.
        context.follow = nullptr;
        context.kindOf = nullptr;
        context.onEdit = nullptr;
        context.part = nullptr;
        // Keeps a worker instead of starting it, so a test can look at the dock before and after
        // the result. Returning true tells the editor that the job was taken; tests that want no
        // waveform put in a launcher that returns false.
        context.launcher = [this] (std::function<void()> run)
        {
            held.push_back (std::move (run));
            return true;
        };
        editor.setSize (width, height);
    }

    // A test may end with workers still held. They run here, while the editor and the context they
    // may use still exist.
    void TearDown() override { runWorkers(); }

    void show (std::vector<TrackInfo> infos, int track = 0)
    {
        context.shownStatus.trackInfos = std::move (infos);
        editor.track = track;
    }

    // The image starts out transparent, so alpha 0 means nothing was drawn there. paint is called
    // on the editor alone, so the child components are not in the image, but it also shows, hides
    // and places them, which is why some tests call this and drop the image.
    juce::Image painted()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    void runWorkers()
    {
        // The list is moved out before the loop, so a worker that launches another adds to held
        // and not to the vector being walked. clear() gives the moved-from vector a known empty
        // state.
        auto now = std::move (held);
        held.clear();
        for (auto& run : now)
            run();
        sv::plugin::HeadlessHost::pumpMessages (50); // their posted results
    }

    std::vector<juce::Component*> panelButtons()
    {
        return { &editor.chainButton, &editor.chopButton, &editor.tuneButton, &editor.padsButton, &editor.sliceButton };
    }
};

TEST_F (TrackHeader, WithoutASongTheDockShowsItsInvitationAloneAndASongBringsTheHeaderBack)
{
    auto image = painted();
    for (auto* child : editor.getChildren())
        EXPECT_FALSE (child->isVisible()) << child->getName();
    EXPECT_EQ (image.getPixelAt (30, 100).getAlpha(), 0) << "no ruler box";
    int inked = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 150; y < 170; ++y)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (inked, 100) << "the centred sentence";

    show ({ named ("keys") });
    image = painted();
    for (auto* b : { &editor.prevButton, &editor.nextButton, &editor.swapButton, &editor.pitchUpButton, &editor.muteButton })
        EXPECT_TRUE (b->isVisible()) << b->getButtonText();
    for (auto* c : panelButtons())
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (near (image.getPixelAt (30, 100), boxColour, 1));
}

TEST_F (TrackHeader, PendingEditsShowUpdatingAtTheStatusLinesEnd)
{
    context.launcher = [] (std::function<void()>) { return false; };
    show ({ named ("keys") });
    // Counts accent pixels at the right end of the status line, up to the inner edge at 1176. The
    // tolerance is wide because the edges of letters blend into the box.
    const auto accentPixels = [this]
    {
        const auto image = painted();
        int count = 0;
        for (int x = 1080; x < 1176; ++x)
            for (int y = 262; y < 276; ++y)
                count += near (image.getPixelAt (x, y), over (editor.theme->accentLight, 1.0f), 40) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (accentPixels(), 0);
    context.shownStatus.editsPending = true;
    EXPECT_GT (accentPixels(), 10) << "\"UPDATING...\" in the light accent";
}

TEST_F (TrackHeader, ALoopDrawsALineBetweenItsBarsOverTheBoxAndAOneBarLoopNone)
{
    context.launcher = [] (std::function<void()>) { return false; }; // no waveform
    // The region covers bar 0 alone, x 24 to 312, and the lines stand at 312, 600 and 888. So the
    // checks on the lines and 3 px beside them see the plain box below, not the region's tint.
    show ({ loopOf (4, "/nowhere/loop.wav", 0, 1) });
    auto image = painted();
    const int y = 95; // under the labels, above the waveform
    for (int i = 1; i < 4; ++i)
    {
        const int x = (int) ((float) i * 1152.0f / 4.0f + 24.0f);
        EXPECT_TRUE (near (image.getPixelAt (x, y), over (juce::Colours::white, 0.12f))) << "bar line " << i;
        EXPECT_TRUE (near (image.getPixelAt (x + 3, y), boxColour, 1)) << "beside bar line " << i;
    }

    show ({ loopOf (1, "/nowhere/loop.wav") });
    image = painted();
    // With a count of 0 the whole loop is tinted, so the box colour no longer serves as the
    // reference: one tinted pixel is taken and the rest of the row is compared with it.
    const auto tint = image.getPixelAt (300, y);
    EXPECT_FALSE (near (tint, boxColour, 2)) << "the region covers the whole loop";
    for (int x = 40; x < 1150; x += 7)
        ASSERT_EQ (image.getPixelAt (x, y), tint) << "no bar line at " << x;
}

TEST_F (TrackHeader, TheWaveformWaitsForItsWorkerWhichReadsEachFileOnce)
{
    svtest::TempDir dir;
    const auto stem = dir.getFile().getChildFile ("stem.wav");
    ASSERT_TRUE (sv::test::writeTestWav (stem, sv::test::sine (220.0, 48000.0, 48000, 2, 0.9f), 48000.0));
    auto info = named ("keys");
    info.file = stem.getFullPathName();
    show ({ info });

    auto image = painted();
    EXPECT_TRUE (near (image.getPixelAt (600, centreY), boxColour, 1)) << "no waveform before the worker's result";
    ASSERT_EQ (held.size(), 1u);
    painted();
    EXPECT_EQ (held.size(), 1u) << "a file on its way is not asked for again";

    runWorkers();
    // The envelope is stored under the file's path and the path leaves wavePending. Until then the
    // pending entry stops a second request, and from then on the cached one does.
    ASSERT_EQ (editor.waveCache.count (info.file), 1u);
    EXPECT_EQ (editor.waveCache[info.file].size(), 900u);
    EXPECT_TRUE (editor.wavePending.empty());
    image = painted();
    EXPECT_TRUE (near (image.getPixelAt (600, centreY), over (juce::Colours::white, 0.88f)));
    // Half the height is 73 px, so a sine of 0.9 drawn unscaled would stop near y 109 (175 - 0.9 *
    // 73). White at 104, 2 px under the top, shows that the peak is scaled up.
    EXPECT_TRUE (near (image.getPixelAt (600, 104), over (juce::Colours::white, 0.88f))) << "normalised to the box's height";
    EXPECT_TRUE (held.empty()) << "read once";

    // A loop dims what it does not play: bars 0-1 of 4 play, bar 3 is dimmed.
    show ({ loopOf (4, stem.getFullPathName(), 0, 2) });
    painted();
    runWorkers();
    image = painted();
    // Bars are 288 px wide here: x 152 lies in bar 0, where the wave is drawn over the region's
    // tint, and x 1016 in bar 3, past the region's end at 600, where it is drawn fainter over the
    // plain box.
    const auto tinted = over (editor.theme->accent, 0x24 / 255.0f);
    EXPECT_TRUE (near (image.getPixelAt (152, centreY), over (juce::Colours::white, 0.88f, tinted))) << "played, over the region";
    EXPECT_TRUE (near (image.getPixelAt (1016, centreY), over (juce::Colours::white, 0.22f))) << "not played";
}

TEST_F (TrackHeader, AnUnreadableFileDrawsNoWaveformAndTheCacheStartsAgainWhenFull)
{
    svtest::TempDir dir;
    const auto junk = dir.getFile().getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF and nothing a reader could use"));
    auto info = named ("keys");
    info.file = junk.getFullPathName();
    show ({ info });
    painted();
    runWorkers();
    ASSERT_EQ (editor.waveCache.count (info.file), 1u);
    EXPECT_TRUE (editor.waveCache[info.file].empty());
    const auto image = painted();
    EXPECT_TRUE (held.empty()) << "an empty envelope is kept too";
    EXPECT_TRUE (near (image.getPixelAt (600, centreY), boxColour, 1));

    // 24 entries leave room and become 25; with 25 the cache is emptied before the insert, which
    // leaves the new entry alone. Clearing first also drops the junk file's entry, so the paint
    // asks for it again, and the made-up paths do not match it.
    for (const int kept : { 24, 25 })
    {
        editor.waveCache.clear();
        for (int i = 0; i < kept; ++i)
            editor.waveCache["/cached/" + juce::String (i) + ".wav"] = {};
        painted();
        runWorkers();
        EXPECT_EQ (editor.waveCache.size(), kept == 25 ? 1u : 25u) << kept << " kept before the insert";
    }
}

TEST_F (TrackHeader, ThePanelButtonsTakeTheirSlotsForTheTrackAndARemovedTrackOpensTheFirst)
{
    show ({ named ("vocal chops", true), named ("vocal (lead)", true), named ("drum loop") });
    painted();
    EXPECT_TRUE (editor.chopButton.isVisible());
    EXPECT_EQ (editor.chopButton.getBounds(), editor.toolSlot (0));
    EXPECT_TRUE (editor.chainButton.isVisible());
    EXPECT_EQ (editor.chainButton.getBounds(), editor.toolSlot (1));
    EXPECT_FALSE (editor.tuneButton.isVisible());
    EXPECT_FALSE (editor.padsButton.isVisible());
    EXPECT_FALSE (editor.sliceButton.isVisible());

    // Repeated paints move nothing.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : editor.getChildren())
        before.push_back (child->getBounds());
    painted();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (editor.getChildren()[(int) i]->getBounds(), before[i]);

    editor.track = 1;
    painted();
    EXPECT_FALSE (editor.chopButton.isVisible());
    EXPECT_EQ (editor.chainButton.getBounds(), editor.toolSlot (0)) << "a plain vocal's chain in slot 0";

    editor.track = 2;
    painted();
    EXPECT_TRUE (editor.sliceButton.isVisible());
    EXPECT_FALSE (editor.chainButton.isVisible());

    // The part's kind wins over the name: "drum loop" had the slice button a moment ago, and as a
    // drum part it gets the pads and the drum grid instead.
    context.kind = sv::song::PartKind::drums;
    painted();
    EXPECT_TRUE (editor.padsButton.isVisible());
    EXPECT_EQ (editor.padsButton.getBounds(), editor.toolSlot (0));
    EXPECT_TRUE (editor.drumGrid.isVisible());
    EXPECT_FALSE (editor.sliceButton.isVisible()) << "a drum track slices nothing";
    context.kind.reset();

    // The list has three tracks, so 7 is out of range. The first paint hides the controls, as
    // there is no such track, and sets track to 0; it takes a second paint to give track 0 its
    // buttons.
    editor.track = 7; // removed while open
    painted();
    EXPECT_EQ (editor.track, 0);
    EXPECT_FALSE (editor.chopButton.isVisible()) << "the pass ran on the removed track";
    painted();
    EXPECT_TRUE (editor.chopButton.isVisible()) << "then on the first";
}

TEST_F (TrackHeader, ADragAcrossALoopsBarsStoresTheSnappedRegionAndADoubleClickAllOfIt)
{
    context.launcher = [] (std::function<void()>) { return false; };
    show ({ loopOf (6, "/nowhere/loop.wav"), named ("keys") });
    // Gives the middle of a bar, so rounding cannot move a point to a neighbour: bars are 192 px
    // wide, and bar 2 gives 24 + 2.5 * 192 = 504.
    const auto barX = [] (float bar) { return 24.0f + (bar + 0.5f) * 1152.0f / 6.0f; };
    const float y = 150.0f;

    // The handlers are called in the order of a real gesture: down fixes pickFrom, drag moves
    // pickTo, and up snaps the pair, queues the edit and sets pickFrom back to -1, which means no
    // drag.
    editor.mouseDown (mouseAt (editor, barX (2), y));
    editor.mouseDrag (mouseAt (editor, barX (4), y));
    EXPECT_EQ (editor.pickFrom, 2);
    EXPECT_EQ (editor.pickTo, 4);
    editor.mouseDrag (mouseAt (editor, barX (4), 5000.0f)); // out of the box: still the bar under it
    EXPECT_EQ (editor.pickTo, 4);
    editor.mouseUp (mouseAt (editor, barX (4), y));
    EXPECT_EQ (editor.pickFrom, -1);
    EXPECT_EQ (context.calls.last ("queueEditWith"), "0, 5");
    EXPECT_EQ (context.editArgs.regions[0], std::make_pair (2, 2)) << "three bars pick two";

    editor.mouseDoubleClick (mouseAt (editor, barX (1), y, 2));
    EXPECT_EQ (context.editArgs.regions[0], std::make_pair (0, 0));

    // Outside the box, nothing starts; a track that is not a loop picks nothing but plays all of it.
    const auto edits = argsOf ("queueEditWith").size();
    editor.mouseDown (mouseAt (editor, barX (1), 30.0f));
    EXPECT_EQ (editor.pickFrom, -1);
    editor.track = 1;
    editor.mouseDown (mouseAt (editor, barX (1), y));
    editor.mouseUp (mouseAt (editor, barX (3), y));
    EXPECT_EQ (argsOf ("queueEditWith").size(), edits);
    editor.mouseDoubleClick (mouseAt (editor, barX (1), y, 2));
    EXPECT_EQ (context.calls.last ("queueEditWith"), "1, 5");
    EXPECT_EQ (context.editArgs.regions[1], std::make_pair (0, 0));

    // A track removed under the drag ends it without an edit; no song, no double click.
    editor.track = 0;
    editor.mouseDown (mouseAt (editor, barX (1), y));
    // The list is emptied between down and up, so mouseUp has to look the track up again and not
    // rely on what mouseDown found.
    context.shownStatus.trackInfos.clear();
    editor.mouseUp (mouseAt (editor, barX (1), y));
    editor.mouseDoubleClick (mouseAt (editor, barX (1), y, 2));
    EXPECT_EQ (editor.pickFrom, -1);
    EXPECT_EQ (argsOf ("queueEditWith").size(), edits + 1);

    // A dock no wider than its margins maps every point to bar 0.
    show ({ loopOf (6, "/nowhere/loop.wav") });
    // 48 px is exactly the two 24 px margins, so the inner width is 0 and there is nothing to
    // divide by. The pick is then one bar of six, stored as start 0, count 1.
    editor.setSize (48, height);
    editor.mouseDown (mouseAt (editor, 40.0f, y));
    EXPECT_EQ (editor.pickFrom, 0);
    editor.mouseUp (mouseAt (editor, 40.0f, y));
    EXPECT_EQ (context.editArgs.regions[0], std::make_pair (0, 1));
}

TEST_F (TrackHeader, TheHeaderButtonsEditTheOpenTrackAndStepThroughTheTracks)
{
    show ({ named ("a"), named ("b"), named ("drum loop") }, 2);
    const std::pair<juce::Button*, sv::song::EditOp> edits[] = {
        { &editor.swapButton, sv::song::EditOp::swap },           { &editor.reverseButton, sv::song::EditOp::reverse },
        { &editor.pitchDownButton, sv::song::EditOp::pitchDown }, { &editor.pitchUpButton, sv::song::EditOp::pitchUp },
        { &editor.loveButton, sv::song::EditOp::rateUp },         { &editor.notThisButton, sv::song::EditOp::rateDown },
        { &editor.sliceButton, sv::song::EditOp::slice },
    };
    for (const auto& [button, op] : edits)
    {
        // Calling an empty std::function throws, so a button without a handler ends the test here
        // with its name.
        ASSERT_TRUE (button->onClick) << button->getButtonText();
        button->onClick();
        EXPECT_EQ (context.calls.last ("queueTrackEdit"), "2, " + juce::String ((int) op)) << button->getButtonText();
    }

    editor.nextButton.onClick();
    EXPECT_EQ (editor.track, 0) << "\">\" on the last track opens the first";
    editor.prevButton.onClick();
    EXPECT_EQ (editor.track, 2) << "\"<\" on the first opens the last";
    editor.prevButton.onClick();
    EXPECT_EQ (editor.track, 1);

    context.shownStatus.trackInfos.clear();
    // A step wraps round by the number of tracks, which is 0 now, so both buttons must stop before
    // they reach select.
    const auto selects = editor.calls.count ("select");
    editor.nextButton.onClick();
    editor.prevButton.onClick();
    EXPECT_EQ (editor.calls.count ("select"), selects) << "no tracks: nothing to step to";
}

TEST_F (TrackHeader, MuteAndSoloFlipTheOpenTracksMixAndTheSizeTogglesComeBackAfterTwoFlips)
{
    show ({ named ("a"), named ("b") }, 1);
    editor.muteButton.onClick();
    EXPECT_TRUE (context.mixes[1].mute);
    EXPECT_FALSE (context.mixes[0].mute);
    editor.muteButton.onClick();
    EXPECT_FALSE (context.mixes[1].mute);
    editor.soloButton.onClick();
    EXPECT_TRUE (context.mixes[1].solo);
    EXPECT_FALSE (context.mixes[1].mute);

    std::vector<juce::Rectangle<int>> layout;
    for (auto* child : editor.getChildren())
        layout.push_back (child->getBounds());
    // Both grids start big, so the first flip makes them small. The note grid's button tells its
    // state by its text, the drum grid's by its toggle state while its text stays "bigger".
    editor.noteGrid.onBigger();
    EXPECT_FALSE (editor.bigNotes);
    EXPECT_EQ (editor.noteGrid.biggerButton.getButtonText(), "bigger");
    editor.drumGrid.onBigger();
    EXPECT_FALSE (editor.bigDrums);
    EXPECT_FALSE (editor.drumGrid.biggerButton.getToggleState());
    EXPECT_EQ (argsOf ("relayout").size(), 2u) << "the editor gives the dock its new height";
    editor.noteGrid.onBigger();
    editor.drumGrid.onBigger();
    EXPECT_TRUE (editor.bigNotes);
    EXPECT_TRUE (editor.bigDrums);
    EXPECT_EQ (editor.noteGrid.biggerButton.getButtonText(), "smaller");
    EXPECT_TRUE (editor.drumGrid.biggerButton.getToggleState());
    EXPECT_EQ (editor.drumGrid.biggerButton.getButtonText(), "bigger");
    for (size_t i = 0; i < layout.size(); ++i)
        EXPECT_EQ (editor.getChildren()[(int) i]->getBounds(), layout[i]);
}
} // namespace
