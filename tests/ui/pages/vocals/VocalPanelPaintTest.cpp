// The vocal chain panel painted into images: the card cached until something changes it (or the
// pixel scale), the module switches and the off hint, the reduction meters only while their module
// is heard, the EQ labels following the mouse, every module's picture at any size, and the knob row.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/vocals/VocalKnobs.h"
#include "ui/pages/vocals/VocalPanel.h"
#include "ui/pages/vocals/VocalPictureRules.h"

#include "support/AllocationCounter.h"

#include <memory>

namespace
{
namespace rules = sv::ui::vocalchain;

// Paints panels into images and checks pixels, drawn texts and the panel's own count of card
// redraws. Tests write the panel's state directly, then draw it by one of two routes: card() and
// picture() call the paint functions themselves and so show the new state at once, while drawing
// the whole component goes through the cached card. On the second route a directly written change
// needs needsRedraw, which select() sets after laying out the chosen module's controls. Expected
// positions come from rules::Card built with the panel's size, so the two sizes must agree.
struct VocalPanelPaint : svtest::PageTest
{
    void SetUp() override
    {
        PageTest::SetUp();
        openSong ("vocal panel paint");
        context.job = &p.song;
        context.player = &p.player;
    }

    // The panel is for track 1 and gets an empty callback. It has to be given its size here, since
    // no parent lays it out.
    std::unique_ptr<VocalPanel> make (int width = 1120, int height = 760)
    {
        auto panel = std::make_unique<VocalPanel> (context, 1, [] {});
        panel->setSize (width, height);
        return panel;
    }

    static svtest::Drawing card (VocalPanel& panel)
    {
        return svtest::draw (panel.getWidth(), panel.getHeight(), [&] (juce::Graphics& g) { panel.paintCard (g); });
    }

    static svtest::Drawing picture (VocalPanel& panel)
    {
        return svtest::draw (panel.getWidth(), panel.getHeight(),
                             [&] (juce::Graphics& g)
                             { panel.paintVisual (g, rules::Card (panel.getWidth(), panel.getHeight()).picture().toFloat()); });
    }

    // Stands in for a click on a module row. The field alone would leave the old module's knobs
    // showing and the cached card unchanged, so the layout and the redraw flag go with it.
    static void select (VocalPanel& panel, int module)
    {
        panel.selected = module;
        panel.layoutDetail();
        panel.needsRedraw = true;
    }

    // Compares exactly, without tolerance. The bounds are checked first so that the loop reads the
    // same valid pixels in both images.
    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
};

TEST_F (VocalPanelPaint, TheCardIsDrawnOnceUntilAChangeASizeOrAPixelScaleAsksForItAgain)
{
    auto panel = make();
    svtest::drawComponent (*panel);
    EXPECT_EQ (panel->cardDraws, 1);
    EXPECT_EQ (panel->background.getWidth(), 1120);
    // Written without needsRedraw, as a live reading: the picture is painted anew over the cached
    // card, so the count has to stay at 1.
    panel->reduction = { -6.0f, -3.0f };
    panel->repaint (rules::Card (1120, 760).pictureRepaint());
    svtest::drawComponent (*panel);
    EXPECT_EQ (panel->cardDraws, 1) << "a live picture's repaint reuses the card";

    svtest::knobOf (*panel, 1, "amount").setValue (0.8, juce::sendNotificationSync);
    svtest::drawComponent (*panel);
    EXPECT_EQ (panel->cardDraws, 2) << "a chain change redraws it";

    panel->setSize (1000, 700);
    svtest::drawComponent (*panel);
    EXPECT_EQ (panel->cardDraws, 3);

    // The panel is 1000 by 700 by now, so a scale of 2 needs a 2000 by 1400 target. The cached
    // card must take those physical pixels, or it would be stretched and blurred.
    svtest::draw (2000, 1400,
                  [&] (juce::Graphics& g)
                  {
                      g.addTransform (juce::AffineTransform::scale (2.0f));
                      panel->paintEntireComponent (g, true);
                  });
    EXPECT_EQ (panel->cardDraws, 4) << "another pixel scale";
    EXPECT_EQ (panel->background.getWidth(), 2000);
    EXPECT_EQ (panel->background.getHeight(), 1400);
}

TEST_F (VocalPanelPaint, ARepaintOverTheCachedCardCostsTheSameWhateverTheAnalysisHolds)
{
    auto panel = make();
    panel->chain.on = true;
    select (*panel, 3);
    juce::Image target (juce::Image::ARGB, 1120, 760, true);
    juce::Graphics g (target);
    // Puts an analysis of the given number of lines into the chain, lets one paint rebuild the
    // card and counts the heap allocations of the second paint only. Laying out the text
    // allocates, so a repaint that did it again would cost more with 40 lines than with one.
    const auto heapCallsOfARepaint = [&] (int lines)
    {
        juce::StringArray text;
        for (int i = 0; i < lines; ++i)
            text.add ("Sibilance: strong around " + juce::String (5 + i) + " kHz");
        panel->chain.analysis = text.joinIntoString ("\n");
        panel->needsRedraw = true;
        panel->paint (g); // the card, with the text
        svtest::ScopedAllocationCount heap;
        panel->paint (g);
        return heap.count();
    };
    const auto few = heapCallsOfARepaint (1);
    EXPECT_EQ (heapCallsOfARepaint (40), few);
    // Four paints ran, two in each call of the lambda, but only the first of each pair had
    // needsRedraw set.
    EXPECT_EQ (panel->cardDraws, 2);
}

TEST_F (VocalPanelPaint, SwitchesLightOnlyWhileTheChainIsOnAndAnOffModuleShowsTheOrangeHint)
{
    auto panel = make();
    const rules::Card geometry (1120, 760);
    // Row 23 is the middle of a module row 46 px high, so the probe lies on the switch and not on
    // the row's edge.
    const auto switchPixel = [&] (const svtest::Drawing& d, int row)
    {
        const auto r = geometry.moduleRow (row);
        return d.at (r.getX() + 200, r.getY() + 23); // under the knob of an off switch, on the track of a lit one
    };
    // Searches a strip of 400 by 18 px below the detail's top for a single orange pixel. The
    // tolerance of 40 lets blended edges of the thin letters count, and no exact text position is
    // needed.
    const auto hasOrange = [&] (const svtest::Drawing& d)
    {
        const auto detail = geometry.detail();
        for (int y = detail.getY() + 44; y < detail.getY() + 62; ++y)
            for (int x = detail.getX() + 20; x < detail.getX() + 420; ++x)
                if (svtest::near (d.at (x, y), juce::Colour (0xfff2a33a), 40))
                    return true;
        return false;
    };

    panel->chain.on = true;
    select (*panel, 1);
    auto d = card (*panel);
    EXPECT_GT (switchPixel (d, 1).getSaturation(), 0.3f) << "Compress is lit in its colour";
    EXPECT_LT (switchPixel (d, 2).getSaturation(), 0.1f) << "Saturate is off in a fresh chain";
    EXPECT_FALSE (hasOrange (d));

    // No redraw flag is needed here, because card() paints afresh without the cache.
    panel->chain.on = false;
    d = card (*panel);
    for (int row = 0; row < rules::numModules; ++row)
        EXPECT_LT (switchPixel (d, row).getSaturation(), 0.1f) << "the chain off turns every switch off: " << row;
    EXPECT_TRUE (hasOrange (d));

    panel->chain.on = true;
    select (*panel, 2);
    EXPECT_TRUE (hasOrange (card (*panel))) << "a module that is off, in a chain that is on";
}

TEST_F (VocalPanelPaint, TheReductionMetersFillOnlyWhileTheirModuleIsHeard)
{
    auto panel = make();
    const auto area = rules::Card (1120, 760).picture();
    const struct
    {
        // reading is the index into panel->reduction: the compressor's meter shows entry 0 and the
        // de-esser's entry 1. The two meters sit at different places in the picture, hence a left
        // edge for each.
        int module, meterLeft, reading;
    } meters[] = { { 1, area.getX() + 196 + 40 + 16, 0 }, { 3, area.getRight() - 108 + 16, 1 } };
    for (const auto& m : meters)
    {
        SCOPED_TRACE (m.module);
        select (*panel, m.module);
        // Clears both readings before setting one, so a meter that showed the other module's entry
        // would stay empty and fail.
        const auto trackMiddle = [&] (float dB)
        {
            panel->reduction = { 0.0f, 0.0f };
            panel->reduction[(size_t) m.reading] = dB;
            return picture (*panel).at (m.meterLeft + 46, area.getY() + 40);
        };
        panel->chain.on = true;
        EXPECT_GT (trackMiddle (-18.0f).getSaturation(), 0.3f) << "full scale fills the track in the module's colour";
        EXPECT_LT (trackMiddle (2.0f).getSaturation(), 0.1f) << "a positive reading leaves it empty";
        panel->chain.on = false;
        EXPECT_LT (trackMiddle (-18.0f).getSaturation(), 0.1f) << "off: empty, whatever the reading";
        // The reading is still -18 dB from the call just above, yet the text must say 0.0dB: being
        // off silences the number as well as the bar. The drawn texts are matched without their
        // spaces.
        const auto d = picture (*panel);
        EXPECT_NE (d.find ("0.0dB"), nullptr);
        EXPECT_NE (d.find (m.module == 1 ? "REDUCTION" : "CAUGHT"), nullptr);
    }
}

TEST_F (VocalPanelPaint, EqLabelsFollowTheMouseWithoutAClickAndStayWhileAPointIsDragged)
{
    auto panel = make();
    panel->chain.eqMudDb = -4.5f;
    const rules::Card geometry (1120, 760);
    // Index 1 is the mud point. Its place depends on the gain, so it is computed after eqMudDb is
    // set.
    const auto mud = rules::eqPoints (rules::EqPlot (geometry), panel->chain)[1].toInt();
    // A plain move with no button and no clicks, so the label can only react to hovering.
    const auto moveTo = [&] (juce::Point<int> at) { panel->mouseMove (svtest::mouseOn (*panel, at.toFloat(), {}, 0)); };

    EXPECT_NE (picture (*panel).find ("MUD"), nullptr);
    // An offset of 6 by 6 px is about 8.5 px away, inside the 12 px radius; 10 by 10 is about 14.1
    // px and outside it.
    moveTo (mud + juce::Point<int> (6, 6));
    EXPECT_NE (picture (*panel).find ("MUD300-4.5dB"), nullptr) << "within 12 px";
    EXPECT_NE (picture (*panel).find ("CUT"), nullptr) << "the others stay named only";
    moveTo (mud + juce::Point<int> (10, 10));
    EXPECT_NE (picture (*panel).find ("MUD"), nullptr) << "14 px away";
    // The mouse is still 14 px away, so only the drag can be what keeps the full label.
    panel->dragPoint = 1;
    EXPECT_NE (picture (*panel).find ("MUD300-4.5dB"), nullptr) << "dragged, however far the mouse";
}

TEST_F (VocalPanelPaint, EveryModuleDrawsAPictureOfItsOwnAtAnySize)
{
    auto panel = make();
    panel->chain.on = true;
    panel->chain.mods.fill (true);
    panel->scopeLeft.assign (1024, 0.0f);
    panel->scopeRight.assign (1024, 0.0f);
    // The right channel runs 0.9 rad ahead of the left. Identical channels would give the stereo
    // picture no width to show.
    for (int i = 0; i < 1024; ++i)
    {
        panel->scopeLeft[(size_t) i] = 0.5f * std::sin (0.03f * (float) i);
        panel->scopeRight[(size_t) i] = 0.5f * std::sin (0.03f * (float) i + 0.9f);
    }
    juce::Image last;
    for (int m = 0; m < rules::numModules; ++m)
    {
        select (*panel, m);
        const auto image = picture (*panel).image;
        // The first module has no predecessor: last is still an invalid image, and the check
        // passes without comparing.
        EXPECT_FALSE (last.isValid() && sameImage (last, image)) << "module " << m << " looks like the one before it";
        last = image;
    }
    // Set without select(), because picture() draws from the index alone and no knobs belong to
    // module 9.
    panel->selected = 9;
    const auto beyond = picture (*panel).image;
    panel->selected = 6;
    EXPECT_TRUE (sameImage (beyond, picture (*panel).image)) << "any index past the delay draws the reverb";

    // The sanitizers watch the narrow cases; a panel without size still paints into one pixel.
    for (const auto size : { juce::Point<int> (640, 480), juce::Point<int> (300, 200), juce::Point<int> (12, 12), juce::Point<int> (0, 0) })
        for (int m = 0; m < rules::numModules; ++m)
        {
            panel->setSize (size.x, size.y);
            select (*panel, m);
            svtest::draw (std::max (1, size.x), std::max (1, size.y), [&] (juce::Graphics& g) { panel->paintEntireComponent (g, true); });
            // The flag is cleared by a paint that went through, so this also shows that the panel
            // of 0 by 0 did not skip its drawing and leave the card pending.
            EXPECT_FALSE (panel->needsRedraw);
        }
}

TEST_F (VocalPanelPaint, AnEmptyScopeReadsOneWithTheBarsSmallestWidth)
{
    // The scope buffers are left as a new panel has them, without samples, which is the state
    // before the song has played.
    auto panel = make();
    panel->chain.on = true;
    select (*panel, 4);
    const auto d = picture (*panel);
    EXPECT_NE (d.find ("1.00"), nullptr);
    EXPECT_NE (d.startingWith ("Playthesongtoseeit"), nullptr);
}

TEST_F (VocalPanelPaint, TheKnobRowTakesTheSelectedModulesKnobsInOrderAndTheDelayItsButtons)
{
    const struct
    {
        // The step between knobs is capped at 124 px, so five knobs and two get the same. On
        // narrow panels it shrinks with the card: 41 px leaves knobs 35 px wide, and at -3 px the
        // expected width, max (0, -9), is zero instead of negative.
        int width, module, count, step;
    } cases[] = { { 1120, 6, 5, 124 }, { 1120, 1, 2, 124 }, { 600, 6, 5, 41 }, { 380, 5, 4, -3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " " + juce::String (c.module));
        auto panel = make (c.width, 760);
        select (*panel, c.module);
        const rules::Card geometry (c.width, 760);
        std::vector<juce::Rectangle<int>> shown;
        // The knobs are walked in the panel's own order, so comparing the i-th visible one with
        // the i-th place checks their order too.
        for (const auto& k : panel->knobs)
            if (k->isVisible())
            {
                EXPECT_EQ (k->module, c.module);
                shown.push_back (k->getBounds());
            }
        ASSERT_EQ ((int) shown.size(), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (shown[(size_t) i],
                       juce::Rectangle<int> (geometry.left + 304 + i * c.step, geometry.top + 398, std::max (0, c.step - 6), 112));
        EXPECT_EQ (panel->pingPongButton.isVisible(), c.module == 5);
        // The delay's buttons keep their place in every case, even where they are hidden; only
        // their visibility depends on the module.
        EXPECT_EQ (panel->pingPongButton.getBounds(), juce::Rectangle<int> (geometry.left + 304 + 324, geometry.top + 520, 110, 30));
        EXPECT_EQ (panel->noteButtons[1].getBounds(), juce::Rectangle<int> (geometry.left + 304 + 104, geometry.top + 520, 98, 30));
    }
}
} // namespace
