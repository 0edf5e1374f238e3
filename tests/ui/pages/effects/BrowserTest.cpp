// The effects browser as a person meets it: painted into an image (the hover fill on the hovered entry
// only, the headings and the hint drawn), a drag that starts once a press has moved 5 px under a
// drag container and never twice, double-clicks that name the effect under the pointer, hover
// repaints only on a change of entry, and the tooltip of the entry under a desktop point.

#include "ui/pages/PageFixture.h"

#include "ui/pages/effects/Effects.h"

#include <stdexcept>

namespace
{
using svtest::PageTest;

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks, at != down);
}

// Records the drags it would start instead of asking the desktop's mouse for one.
struct RecordingBrowser : sv::fx::Browser
{
    using Browser::Browser;
    juce::StringArray started;
    juce::Image lastImage;

    void startDrag (juce::DragAndDropContainer&, const juce::String& description, const juce::Image& image) override
    {
        started.add (description);
        lastImage = image;
    }
};

struct Container : juce::Component, juce::DragAndDropContainer
{
};

// Counts the repaints of the component it is set on (a component without a window paints nothing).
struct RepaintCounter : juce::CachedComponentImage
{
    int repaints = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}
};

juce::Image painted (sv::fx::Browser& b)
{
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    b.paint (g);
    return image;
}

// Whether any pixel of area differs from colour by more than a little.
bool drawnIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) +
                    std::abs (p.getBlue() - colour.getBlue()) >
                24)
                return true;
        }
    return false;
}

TEST_F (PageTest, TheBrowserFillsOnlyTheHoveredEntryAndDrawsItsHeadingsAndHint)
{
    sv::fx::Browser browser (context, theme);
    browser.setSize (220, 620);
    const auto plain = painted (browser);
    browser.hoverIndex = 3;
    const auto hovered = painted (browser);

    for (int i = 0; i < (int) sv::fx::kinds().size(); ++i)
    {
        // Right of the names, where only the fill can change a pixel.
        const auto r = browser.itemRect (i);
        const int x = (int) r.getRight() - 12, y = (int) r.getCentreY();
        const bool changed = plain.getPixelAt (x, y) != hovered.getPixelAt (x, y);
        EXPECT_EQ (changed, i == 3) << "entry " << i;
    }
    EXPECT_TRUE (drawnIn (plain, { 16, 14, 188, 16 }, theme->panel)) << "AUDIO EFFECTS";
    EXPECT_TRUE (drawnIn (plain, { 16, 326, 188, 12 }, theme->panel)) << "COLOUR";
    EXPECT_TRUE (drawnIn (plain, { 16, 570, 188, 40 }, theme->panel)) << "the hint";
    EXPECT_FALSE (drawnIn (plain, { 16, 548, 188, 20 }, theme->panel)) << "nothing between the list and the hint";
}

TEST_F (PageTest, ADragStartsOncePerPressAtFivePixelsUnderAContainer)
{
    Container container;
    container.setSize (400, 700);
    RecordingBrowser browser (context, theme);
    browser.setSize (220, 620);
    container.addAndMakeVisible (browser);

    const juce::Point<float> reverb (100.0f, 260.0f); // entry 6
    browser.mouseDown (mouseAt (browser, reverb, reverb));
    browser.mouseDrag (mouseAt (browser, reverb + juce::Point<float> (4.0f, 0.0f), reverb));
    EXPECT_TRUE (browser.started.isEmpty()) << "4 px is a shaky click";
    browser.mouseDrag (mouseAt (browser, reverb + juce::Point<float> (3.0f, 4.0f), reverb));
    ASSERT_EQ (browser.started, juce::StringArray ("fx:reverb"));
    EXPECT_EQ (browser.lastImage.getBounds(), juce::Rectangle<int> (0, 0, 150, 30));
    browser.mouseDrag (mouseAt (browser, reverb + juce::Point<float> (40.0f, 0.0f), reverb));
    EXPECT_EQ (browser.started.size(), 1) << "one drag a press";

    // The next press may drag again; one in the gap between entries or left of them never does.
    const juce::Point<float> eq (100.0f, 50.0f);
    browser.mouseDown (mouseAt (browser, eq, eq));
    browser.mouseDrag (mouseAt (browser, eq + juce::Point<float> (0.0f, 30.0f), eq));
    EXPECT_EQ (browser.started[1], "fx:eq");
    for (const auto nowhere : { juce::Point<float> (100.0f, 76.0f), juce::Point<float> (5.0f, 50.0f) })
    {
        browser.mouseDown (mouseAt (browser, nowhere, nowhere));
        browser.mouseDrag (mouseAt (browser, nowhere + juce::Point<float> (0.0f, 20.0f), nowhere));
    }
    EXPECT_EQ (browser.started.size(), 2);

    // Without a container above it nothing starts.
    RecordingBrowser alone (context, theme);
    alone.setSize (220, 620);
    alone.mouseDown (mouseAt (alone, reverb, reverb));
    alone.mouseDrag (mouseAt (alone, reverb + juce::Point<float> (20.0f, 0.0f), reverb));
    EXPECT_TRUE (alone.started.isEmpty());
    EXPECT_FALSE (alone.dragging);
}

TEST_F (PageTest, ADoubleClickPicksTheEffectUnderThePointer)
{
    sv::fx::Browser browser (context, theme);
    browser.setSize (220, 620);
    const auto dclick = [&] (float x, float y) { browser.mouseDoubleClick (mouseAt (browser, { x, y }, { x, y }, 2)); };

    dclick (100.0f, 530.0f); // Echo
    dclick (100.0f, 76.0f);  // the gap
    EXPECT_EQ (argsOf ("addEffectFromBrowser"), juce::StringArray ("echo")) << "the context's pick until the editor sets its own";

    juce::StringArray picked;
    browser.onPick = [&] (const juce::String& id) { picked.add (id); };
    dclick (100.0f, 260.0f);
    EXPECT_EQ (picked, juce::StringArray ("reverb"));

    // A pick that throws stops at the browser.
    browser.onPick = [] (const juce::String&) { throw std::runtime_error ("no chain"); };
    EXPECT_NO_THROW (dclick (100.0f, 260.0f));
}

TEST_F (PageTest, HoverFollowsThePointerAndLeavesWithIt)
{
    sv::fx::Browser browser (context, theme);
    browser.setSize (220, 620);
    browser.mouseMove (mouseAt (browser, { 100.0f, 350.0f }, { 100.0f, 350.0f }));
    EXPECT_EQ (browser.hoverIndex, 8);
    browser.mouseMove (mouseAt (browser, { 100.0f, 320.0f }, { 100.0f, 320.0f }));
    EXPECT_EQ (browser.hoverIndex, -1);
    browser.mouseMove (mouseAt (browser, { 100.0f, 50.0f }, { 100.0f, 50.0f }));
    browser.mouseExit (mouseAt (browser, { 300.0f, 50.0f }, { 300.0f, 50.0f }));
    EXPECT_EQ (browser.hoverIndex, -1);
}
} // namespace

namespace
{
TEST_F (PageTest, HoverRepaintsOnlyWhenTheEntryUnderThePointerChanges)
{
    sv::fx::Browser browser (context, theme);
    browser.setSize (220, 620);
    browser.setVisible (true);
    auto* counter = new RepaintCounter(); // the browser owns it
    browser.setCachedComponentImage (counter);
    const auto move = [&] (float x, float y) { browser.mouseMove (mouseAt (browser, { x, y }, { x, y })); };

    const auto repaintsSince = [&, start = counter->repaints] { return counter->repaints - start; };

    move (100.0f, 50.0f); // onto EQ
    EXPECT_EQ (repaintsSince(), 1);
    move (120.0f, 60.0f); // still EQ
    move (30.0f, 45.0f);
    EXPECT_EQ (repaintsSince(), 1);
    move (100.0f, 90.0f); // Compressor
    EXPECT_EQ (repaintsSince(), 2);
    move (100.0f, 76.0f); // the gap: no entry
    move (100.0f, 75.0f);
    EXPECT_EQ (repaintsSince(), 3);
    browser.mouseExit (mouseAt (browser, { 300.0f, 50.0f }, { 300.0f, 50.0f }));
    EXPECT_EQ (repaintsSince(), 4);
}

TEST_F (PageTest, TheTooltipNamesTheEntryUnderTheDesktopPoint)
{
    // Placed away from the desktop's origin, so a point left in desktop coordinates names the wrong entry.
    juce::Component window;
    window.setBounds (300, 200, 600, 800);
    sv::fx::Browser browser (context, theme);
    browser.setBounds (40, 60, 220, 620);
    window.addAndMakeVisible (browser);
    const auto screen = [] (float x, float y) { return juce::Point<float> (340.0f + x, 260.0f + y); };

    const struct
    {
        juce::Point<float> local;
        const char* tip;
    } cases[] = {
        { { 100.0f, 530.0f }, "A send to the song's tempo delay" },             // Echo
        { { 100.0f, 260.0f }, "A room to a hall, after a short gap" },          // Reverb
        { { 100.0f, 50.0f }, "Cut the rumble, lift the presence and the air" }, // EQ
        { { 100.0f, 76.0f }, "" },                                              // the gap
        { { 5.0f, 50.0f }, "" },                                                // left of the entries
        { { 100.0f, 330.0f }, "" },                                             // the "COLOUR" heading
    };
    for (const auto& c : cases)
        EXPECT_EQ (browser.tooltipAt (screen (c.local.x, c.local.y)), juce::String (c.tip)) << c.local.toString();
}
} // namespace
