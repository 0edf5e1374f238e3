// The effects rack as a person uses it, on the pages' fake context: knob values read and written
// for chain and mix effects, knob drags heard at once and committed once at the release, the strip's
// volume, pan, bypass and drag-mode presses, a device's power, remove and MORE, the scroll bar and the
// wheel, drops from the browser, the drag-out whose file a counted worker makes while the button is
// held, and the drawing painted into an image.

#include "ui/pages/PageFixture.h"

#include "song/model/ChainKnobs.h"
#include "ui/pages/effects/Rack.h"

namespace
{
using svtest::PageTest;
using Amount = sv::ui::PageContext::MixAmount;
constexpr int master = sv::fx::masterTrack;

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks, at != down);
}

// Records the files it would drag out instead of asking the desktop.
struct RecordingRack : sv::fx::Rack
{
    using Rack::Rack;
    juce::StringArray dragged;
    void startFileDrag (const juce::File& file) override { dragged.add (file.getFileName()); }
};

class RackTest : public PageTest
{
protected:
    RecordingRack rack{ context, theme };

    void SetUp() override
    {
        PageTest::SetUp();
        rack.setSize (1000, 190);
    }

    /** Track shown with the effects ids on. */
    void show (int track, std::initializer_list<const char*> ids)
    {
        rack.track = track;
        for (const auto* id : ids)
            context.effectsOn.insert ({ track, id });
    }

    void press (juce::Point<float> at, int clicks = 1) { rack.mouseDown (mouseAt (rack, at, at, clicks)); }
    void dragTo (juce::Point<float> from, juce::Point<float> to) { rack.mouseDrag (mouseAt (rack, to, from)); }
    void release (juce::Point<float> from, juce::Point<float> to) { rack.mouseUp (mouseAt (rack, to, from)); }

    /** A press at from, a drag to to and the release there. */
    void gesture (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        dragTo (from, to);
        release (from, to);
    }

    /** The centre of knob index of the device with id. */
    juce::Point<float> knobOf (const juce::String& id, int index) const
    {
        for (const auto& d : rack.layout())
            if (d.id == id)
                return d.knobs[(size_t) index].area.getCentre();
        ADD_FAILURE() << "no device " << id;
        return {};
    }

    /** The rack painted over black, or over nothing. */
    juce::Image painted (bool overBlack = true)
    {
        juce::Image image (juce::Image::ARGB, rack.getWidth(), rack.getHeight(), true);
        juce::Graphics g (image);
        if (overBlack)
            g.fillAll (juce::Colours::black);
        rack.paint (g);
        return image;
    }
};

// How many pixels of area are within tolerance of colour (alpha ignored), or drawn at all.
int pixelsLike (const juce::Image& image, juce::Rectangle<int> area, std::optional<juce::Colour> colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() == 0)
                continue;
            if (!colour.has_value())
            {
                ++n;
                continue;
            }
            const auto c = p.withAlpha ((juce::uint8) 255);
            if (std::abs (c.getRed() - colour->getRed()) + std::abs (c.getGreen() - colour->getGreen()) +
                    std::abs (c.getBlue() - colour->getBlue()) <=
                tolerance)
                ++n;
        }
    return n;
}

// How many pixels of area (painted over black) are colour at some coverage of at least a third: the
// edges of thin lines and small glyphs count too.
int pixelsShadedLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const float a = (float) std::max ({ p.getRed(), p.getGreen(), p.getBlue() }) /
                            (float) std::max ({ colour.getRed(), colour.getGreen(), colour.getBlue(), (juce::uint8) 1 });
            if (a < 0.33f || a > 1.05f)
                continue;
            if (std::abs (p.getRed() - a * colour.getRed()) + std::abs (p.getGreen() - a * colour.getGreen()) +
                    std::abs (p.getBlue() - a * colour.getBlue()) <
                18.0f)
                ++n;
        }
    return n;
}

// How many pixels of area have a channel at level or above.
int brightPixels (const juce::Image& image, juce::Rectangle<int> area, int level)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += std::max ({ p.getRed(), p.getGreen(), p.getBlue() }) >= level ? 1 : 0;
        }
    return n;
}

TEST_F (RackTest, ChainKnobsReadBackWhatTheyWroteAndAreHeardAtOnceButSavedOnlyAtTheRelease)
{
    show (2, {});
    const struct
    {
        const char* id;
        int knob;
        float set, read;
    } cases[] = {
        { "eq", 0, 0.5f, 0.5f },     { "eq", 3, 0.8f, 0.8f },    { "comp", 1, 0.3f, 0.3f },   { "sat", 1, 0.1f, 0.1f },
        { "deess", 1, 0.6f, 0.6f },  { "width", 1, 1.0f, 1.0f }, { "delay", 2, 0.4f, 0.5f },  { "delay", 2, 0.8f, 1.0f },
        { "reverb", 0, 1.7f, 1.0f }, { "limit", 2, 0.5f, 0.5f }, { "limit", 1, -2.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        rack.setValue (c.id, c.knob, c.set);
        EXPECT_NEAR (rack.value (c.id, c.knob), c.read, 1e-4f) << c.id << " " << c.knob;
        ASSERT_FALSE (context.heard.empty());
        EXPECT_EQ (context.heard.back().first, 2);
        EXPECT_NEAR (sv::song::chainGet (context.heard.back().second, c.id, c.knob), c.read, 1e-4f) << c.id << ": heard as set";
    }
    EXPECT_TRUE (rack.chainDirty);
    EXPECT_EQ (context.calls.count ("commitChain"), 0) << "nothing saved while the knobs turn";
    EXPECT_NEAR (sv::song::chainGet (rack.editChain, "eq", 0), 0.5f, 1e-4f) << "every knob kept in the one working chain";

    rack.mouseUp (mouseAt (rack, { 500, 60 }, { 500, 60 }));
    EXPECT_FALSE (rack.chainDirty);
    ASSERT_EQ (context.committed.size(), 1u);
    EXPECT_EQ (context.committed[0].second, context.heard.back().second);

    // With nothing shown the rack reads 0 and writes nothing.
    rack.track = -1;
    const auto heard = context.heard.size();
    rack.setValue ("eq", 0, 0.9f);
    EXPECT_EQ (rack.value ("reverb", 0), 0.0f);
    EXPECT_EQ (context.heard.size(), heard);
}

TEST_F (RackTest, AChainValueOutOfRangeFromAnOldSongReadsClamped)
{
    show (1, { "comp" });
    auto chain = sv::song::VocalChain();
    chain.compAmount = 3.5f;
    chain.compSpeed = std::numeric_limits<float>::quiet_NaN();
    context.chains[1] = chain;
    EXPECT_EQ (rack.value ("comp", 0), 1.0f);
    EXPECT_EQ (rack.value ("comp", 1), 0.0f);
    EXPECT_FALSE (painted().isNull());
}

TEST_F (RackTest, MixKnobsStoreTheirFieldsAndTheSendsStayOnWhenTurnedFullyDown)
{
    show (3, { "filter", "room" });
    rack.setValue ("filter", 0, 0.2f);
    EXPECT_FLOAT_EQ (context.rackMix (3).tone, -0.6f);
    EXPECT_FLOAT_EQ (rack.value ("filter", 0), 0.2f);
    rack.setValue ("room", 0, 0.0f);
    EXPECT_EQ (context.rackMix (3).space, 0.002f);
    EXPECT_FALSE (rack.chainDirty) << "mix amounts are no chain";
    EXPECT_TRUE (context.heard.empty());

    // A drag of the room's knob all the way down, through the mouse: still 0.002, and nothing to commit.
    context.rackMixes[3].space = 0.5f;
    const auto at = knobOf ("room", 0);
    gesture (at, at + juce::Point<float> (0, 200));
    EXPECT_EQ (context.rackMix (3).space, 0.002f);
    EXPECT_EQ (context.calls.count ("commitChain"), 0);
}

TEST_F (RackTest, AKnobDraggedTurns160PixelsEndToEndAndTheReleaseCommitsTheChainOnce)
{
    show (0, { "eq", "reverb" });
    auto chain = sv::song::VocalChain();
    sv::song::chainSet (chain, "reverb", 1, 0.25f);
    context.chains[0] = chain;
    const auto at = knobOf ("reverb", 1);

    press (at);
    EXPECT_EQ (rack.dragId, "reverb");
    EXPECT_EQ (rack.dragKnob, 1);
    EXPECT_FLOAT_EQ (rack.dragStart, 0.25f);
    dragTo (at, at + juce::Point<float> (3, -40));
    EXPECT_FLOAT_EQ (rack.value ("reverb", 1), 0.5f);
    dragTo (at, at + juce::Point<float> (0, -160));
    EXPECT_EQ (rack.value ("reverb", 1), 1.0f) << "clamped at the top";
    EXPECT_EQ (context.calls.count ("commitChain"), 0);
    release (at, at + juce::Point<float> (0, -160));
    ASSERT_EQ (context.committed.size(), 1u);
    EXPECT_EQ (context.committed[0].first, 0);
    EXPECT_EQ (context.committed[0].second.reverbSize, 1.0f);
    EXPECT_EQ (rack.dragKnob, -1);

    context.chains[0] = chain; // back to 0.25
    gesture (at, at + juce::Point<float> (0, 80));
    EXPECT_EQ (rack.value ("reverb", 1), 0.0f);
    EXPECT_EQ (context.committed.size(), 2u);

    // A refused commit (the song lacks the track) leaves the chain heard, and the rack reads it on.
    context.refuseCommit = true;
    gesture (at, at + juce::Point<float> (0, -80));
    EXPECT_EQ (context.committed.size(), 2u);
    EXPECT_FLOAT_EQ (rack.value ("reverb", 1), 0.5f);
}

TEST_F (RackTest, ADoubleClickOnAKnobCommitsItWhereItIsAtOnce)
{
    show (4, { "comp" });
    auto chain = sv::song::VocalChain();
    chain.compAmount = 0.7f;
    context.chains[4] = chain;
    const auto at = knobOf ("comp", 0);
    press (at);
    release (at, at);
    press (at, 2);
    release (at, at);
    EXPECT_EQ (context.committed.size(), 0u);
    rack.mouseDoubleClick (mouseAt (rack, at, at, 2));
    ASSERT_EQ (context.committed.size(), 1u);
    EXPECT_FLOAT_EQ (context.committed[0].second.compAmount, 0.7f) << "the knob does not move";
    EXPECT_FALSE (rack.chainDirty);

    rack.mouseDoubleClick (mouseAt (rack, { 600, 140 }, { 600, 140 }, 2));
    EXPECT_EQ (context.committed.size(), 1u) << "off the knobs nothing";
}

TEST_F (RackTest, TheStripTurnsVolumeAndPanResetsThemOnADoubleClickAndTogglesBypassAndDragMode)
{
    show (5, {});
    context.rackMixes[5].gain = -3.0f;
    gesture ({ 48, 74 }, { 48, 38 }); // 36 px up: +9 dB of the 36
    EXPECT_NEAR (context.rackMix (5).gain, (27.0f / 36.0f + 36.0f / 160.0f) * 36.0f - 30.0f, 1e-4f);
    press ({ 48, 74 }, 2);
    EXPECT_EQ (context.rackMix (5).gain, 0.0f);

    context.rackMixes[5].pan = -0.6f;
    gesture ({ 122, 74 }, { 122, 26 }); // 48 px up: 0.2 + 0.3 lands at the centre
    EXPECT_EQ (context.rackMix (5).pan, 0.0f);
    gesture ({ 122, 74 }, { 122, 58 });
    EXPECT_FLOAT_EQ (context.rackMix (5).pan, 0.2f);
    press ({ 122, 74 }, 2);
    EXPECT_EQ (context.rackMix (5).pan, 0.0f);

    press ({ 200, 50 });
    EXPECT_TRUE (context.rackMix (5).fxBypass);
    press ({ 200, 50 });
    EXPECT_FALSE (context.rackMix (5).fxBypass);

    press ({ 200, 85 }); // nothing on: dry becomes with-effects
    EXPECT_TRUE (context.rackMix (5).printFx);
    EXPECT_FALSE (context.rackMix (5).dragDry);
    press ({ 200, 85 });
    EXPECT_TRUE (context.rackMix (5).dragDry);
    EXPECT_FALSE (context.rackMix (5).printFx);

    // The master's bypass is its own; it has no drag-mode button.
    show (master, {});
    press ({ 200, 50 });
    EXPECT_EQ (context.calls.last ("setMixSwitch"), "1000, 2, true");
    const int switches = context.calls.count ("setMixSwitch");
    press ({ 200, 85 });
    EXPECT_EQ (context.calls.count ("setMixSwitch"), switches);
}

TEST_F (RackTest, PowerAndRemoveTakeTheEffectOffAndMoreOpensATracksChainButNeverTheMasters)
{
    show (6, { "eq", "warmth" });
    const auto devices = rack.layout();
    ASSERT_EQ (devices.size(), 2u);
    press (devices[0].moreArea.getCentre());
    EXPECT_EQ (context.calls.last ("openVocalChain"), "6");
    press (devices[1].moreArea.getCentre());
    EXPECT_EQ (context.calls.count ("openVocalChain"), 1) << "a mix effect shows no MORE";

    press (devices[1].removeArea.getCentre());
    EXPECT_EQ (context.calls.last ("setEffect"), "6, warmth, false");
    press (devices[0].powerArea.getTopLeft() - juce::Point<float> (3, 3));
    EXPECT_EQ (context.calls.last ("setEffect"), "6, eq, false");
    EXPECT_TRUE (rack.layout().empty());

    show (master, { "eq" });
    press (rack.layout()[0].moreArea.getCentre());
    EXPECT_EQ (context.calls.count ("openVocalChain"), 1);
}

TEST_F (RackTest, TheScrollBarJumpsAndDragsAndTheWheelScrollsWithinTheContent)
{
    rack.setSize (700, 190);
    show (7, { "eq", "delay", "reverb", "limit" }); // 256 + 256 + 256 + 198 and three gaps: right 1296
    ASSERT_FLOAT_EQ (rack.contentRight(), 1296.0f);
    ASSERT_FLOAT_EQ (rack.largestScroll(), 606.0f);
    const float total = 400.0f + 606.0f;

    press ({ 500, 158 }); // past the thumb: it jumps to centre there
    EXPECT_TRUE (rack.scrollDragging);
    const float thumb = 400.0f / total * 400.0f;
    EXPECT_FLOAT_EQ (rack.scrollX, (500.0f - 300.0f - thumb / 2.0f) * total / 400.0f);
    const float start = rack.scrollX;
    dragTo ({ 500, 158 }, { 460, 200 });
    EXPECT_FLOAT_EQ (rack.scrollX, start - 40.0f * total / 400.0f);
    release ({ 500, 158 }, { 460, 200 });
    EXPECT_FALSE (rack.scrollDragging);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 10.0f;
    rack.mouseWheelMove (mouseAt (rack, { 500, 60 }, { 500, 60 }), wheel);
    EXPECT_EQ (rack.scrollX, 0.0f);
    wheel.deltaY = 0.0f;
    wheel.deltaX = -0.5f;
    rack.mouseWheelMove (mouseAt (rack, { 500, 60 }, { 500, 60 }), wheel);
    EXPECT_EQ (rack.scrollX, 160.0f);

    // A press on a device scrolled into view hits it where it is drawn.
    press (knobOf ("delay", 0));
    EXPECT_EQ (rack.dragId, "delay");

    // Without devices there is no bar to press.
    show (8, {});
    rack.scrollX = 0.0f;
    press ({ 650, 158 });
    EXPECT_FALSE (rack.scrollDragging);
    EXPECT_EQ (rack.contentRight(), 0.0f);
}

TEST_F (RackTest, OnlyBrowserDragsDropAndTheyAddToTheRacksTrack)
{
    rack.track = master;
    juce::Component source;
    const auto details = [&] (const char* text) { return juce::DragAndDropTarget::SourceDetails (juce::var (text), &source, {}); };
    EXPECT_FALSE (rack.isInterestedInDragSource (details ("file:/a.wav")));
    EXPECT_TRUE (rack.isInterestedInDragSource (details ("fx:reverb")));
    rack.itemDragEnter (details ("fx:reverb"));
    EXPECT_TRUE (rack.dropHover);
    rack.itemDropped (details ("fx:reverb"));
    EXPECT_FALSE (rack.dropHover);
    EXPECT_EQ (context.calls.last ("setEffect"), "1000, reverb, true");

    rack.track = -1;
    rack.itemDropped (details ("fx:eq"));
    EXPECT_EQ (context.calls.count ("setEffect"), 1) << "nothing shown, nothing added";
}

TEST_F (RackTest, TheHandleDragsOutAFileItsWorkerMadeOnceThePressHasMovedSixPixels)
{
    const auto folder = juce::File::createTempFile ("rack-drag");
    folder.createDirectory();
    const auto print = folder.getChildFile ("track 2.wav"), mix = folder.getChildFile ("mix (now).wav");
    print.replaceWithText ("x");
    mix.replaceWithText ("x");
    std::atomic<int> asked{ -1 };
    context.dragFile = [&] (int t)
    {
        asked = t;
        return print;
    };
    context.mixFile = [&] { return mix; };
    const auto ready = [this] (int n) { return [this, n] { return rack.calls.count ("fileReady") >= n; }; };
    const auto pumpUntil = [] (auto done)
    {
        for (int i = 0; i < 400 && !done(); ++i)
            sv::plugin::HeadlessHost::pumpMessages (5);
        return done();
    };

    show (2, {});
    const juce::Point<float> at{ 220, 120 };
    press (at);
    EXPECT_EQ (rack.calls.last ("prepareFileDrag"), "2, true");
    dragTo (at, at + juce::Point<float> (6, 0)); // before the file is there: nothing yet
    ASSERT_TRUE (pumpUntil (ready (1)));
    EXPECT_EQ (asked.load(), 2);
    dragTo (at, at + juce::Point<float> (3, 3)); // 4 px
    EXPECT_TRUE (rack.dragged.isEmpty());
    dragTo (at, at + juce::Point<float> (4, 4.5f)); // 6 px
    EXPECT_EQ (rack.dragged, juce::StringArray ({ "track 2.wav" }));
    EXPECT_TRUE (rack.fileDragStarted);
    dragTo (at, at + juce::Point<float> (20, 20));
    EXPECT_EQ (rack.dragged.size(), 1) << "one drag a press";
    release (at, at + juce::Point<float> (20, 20));

    // A release before the file is there starts nothing, even when it arrives.
    show (master, {});
    press (at);
    release (at, at);
    ASSERT_TRUE (pumpUntil (ready (2)));
    EXPECT_EQ (rack.calls.last ("fileReady"), "mix (now).wav, false");
    dragTo (at, at + juce::Point<float> (30, 0));
    EXPECT_EQ (rack.dragged.size(), 1);

    // The master's handle drags the mix as it sounds now; a file that is not there drags nothing.
    press (at);
    ASSERT_TRUE (pumpUntil (ready (3)));
    dragTo (at, at + juce::Point<float> (0, 8));
    EXPECT_EQ (rack.dragged[1], "mix (now).wav");
    release (at, at);
    mix.deleteFile();
    press (at);
    ASSERT_TRUE (pumpUntil (ready (4)));
    dragTo (at, at + juce::Point<float> (0, 8));
    EXPECT_EQ (rack.dragged.size(), 2);
    release (at, at);
    folder.deleteRecursively();
}

//==================================================================================================
// The drawing.

TEST_F (RackTest, NothingShownPaintsNothing)
{
    context.effectsOn.insert ({ -1, "eq" });
    const auto image = painted (false);
    EXPECT_EQ (pixelsLike (image, image.getBounds(), std::nullopt), 0);
}

TEST_F (RackTest, TheMasterHasNoDragModeButtonAndItsChainDevicesNoMore)
{
    show (1, { "eq" });
    const auto track = painted();
    const auto more = rack.layout()[0].moreArea.toNearestInt();
    show (master, { "eq" });
    const auto onMaster = painted();

    const auto pill = sv::fx::dragModeArea.toNearestInt();
    EXPECT_GT (pixelsLike (track, pill, theme->text, 30), 5) << "its label";
    EXPECT_EQ (pixelsLike (onMaster, pill, theme->text, 30), 0);
    const int band = std::max ({ onMaster.getPixelAt (more.getX() - 4, 20).getRed(), onMaster.getPixelAt (more.getX() - 4, 20).getGreen(),
                                 onMaster.getPixelAt (more.getX() - 4, 20).getBlue() });
    EXPECT_GT (brightPixels (track, more, band + 30), 5) << "MORE on a track's chain effect, brighter than the header";
    EXPECT_EQ (brightPixels (onMaster, more, band + 30), 0);
}

TEST_F (RackTest, AnEffectHoveringDrawsTheAccentDashedSlotAfterTheLastDevice)
{
    show (1, { "comp" });
    const auto slotEdge = juce::Rectangle<int> (450 + 1, 20, 3, 130); // the slot's left edge, 2 px in from x 450
    const auto dashes = [&] { return pixelsShadedLike (painted(), slotEdge, theme->accentLight); };
    EXPECT_EQ (dashes(), 0) << "no slot without a hover";
    rack.dropHover = true;
    const int lit = dashes();
    EXPECT_GT (lit, 30);
    EXPECT_LT (lit, 3 * 130 * 8 / 11) << "dashed, not a solid line";
    EXPECT_GT (pixelsShadedLike (painted(), { 470, 80, 160, 30 }, theme->textDim), 10) << "Drop it here";

    // On an empty rack the slot takes the area and holds the hint.
    show (2, {});
    rack.dropHover = false;
    EXPECT_GT (pixelsShadedLike (painted(), { 320, 60, 660, 30 }, theme->textDim), 10);
    rack.dropHover = true;
    EXPECT_GT (pixelsShadedLike (painted(), { 300, 20, 5, 110 }, theme->accentLight), 20) << "the whole area's slot lit";
}

TEST_F (RackTest, TheScrollThumbBrightensWhileDragged)
{
    rack.setSize (700, 190);
    show (7, { "eq", "delay", "reverb", "limit" });
    const auto thumbAlpha = [&]
    {
        const auto image = painted (false);
        return (int) image.getPixelAt (320, 159).getAlpha();
    };
    EXPECT_NEAR (thumbAlpha(), 0xb2 + 0x0f * (255 - 0xb2) / 255, 3);
    rack.scrollDragging = true;
    EXPECT_NEAR (thumbAlpha(), 0xf2 + 0x0f * (255 - 0xf2) / 255, 3);
}
} // namespace
