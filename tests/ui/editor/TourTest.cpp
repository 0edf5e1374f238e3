// The guided tour without a display: where its card goes, how its steps, buttons and keys move it,
// what it draws, and the editor's ten steps.

#include "plugin/PluginTestEnvironment.h"
#include "ui/look/LookTestSupport.h"

#include "ui/Tour.h"

namespace
{
using sv::plugin::HeadlessHost;

// Checks the tour at three levels: the card position worked out from a rectangle, a small tour
// built by the fixture, and the editor's own list of steps. The fixture's page and finish
// callbacks just record into members, so a test can move the tour and then compare the pages shown
// and the times it finished. Entering a step reads its target once, and the card, the buttons and
// the painting follow from that rectangle. A button click is posted, so the message loop has to
// turn before its effect is read.
TEST (TourCard, GoesBelowAboveBesideOrCentred)
{
    // The card is centred on the target's middle and kept 16 px from the overlay's sides, with a
    // gap of 18 px below or above the target. The header dot's middle is x 219, and 219 - 230 =
    // -11 is raised to 16; its bottom is 52, so the card starts at 52 + 18 = 70. For the target at
    // y 500, below would end at 618 + 244 = 862, past 760, so the card goes above at 500 - 18 -
    // 244 = 238.
    const struct
    {
        juce::Rectangle<int> target;
        juce::Point<int> card;
    } cases[] = {
        { {}, { 330, 258 } },                     // no highlight: centred
        { { 200, 18, 38, 34 }, { 16, 70 } },      // the header dot: below, at the left edge
        { { 28, 84, 500, 644 }, { 48, 284 } },    // the sound panel: neither fits, by its centre
        { { 600, 500, 200, 100 }, { 470, 238 } }, // no room below: above
        { { 1000, 300, 100, 40 }, { 644, 358 } }, // right edge: cut to the overlay
        { { 100, 20, 50, 700 }, { 16, 248 } },    // tall at the top: by its centre
    };
    for (const auto& c : cases)
        EXPECT_EQ (Tour::cardFor (c.target, 1120, 760), juce::Rectangle<int> (c.card.x, c.card.y, 460, 244)) << c.target.toString();
}

// The look is declared before the tour, so it is destroyed after it; TearDown still detaches it
// first, because JUCE expects no component to use a look that is going away.
struct TourTest : ::testing::Test
{
    SkyvendaleLookAndFeel look;
    std::vector<sv::ui::Page> pages;
    int done = 0;
    std::unique_ptr<Tour> tour;

    // Builds count steps whose pages alternate, write for even and studio for odd, and whose
    // targets start at x 100 + i, so both the page and the rectangle tell which step was entered.
    // Size and look are set before go (0), since the layout of the first step depends on them.
    void make (int count)
    {
        std::vector<Tour::Step> steps;
        for (int i = 0; i < count; ++i)
            steps.push_back ({ i % 2 == 0 ? sv::ui::Page::write : sv::ui::Page::studio,
                               [i] { return juce::Rectangle<int> (100 + i, 300, 200, 60); }, "Step " + juce::String (i), "Body." });
        tour = std::make_unique<Tour> (
            steps, [this] (sv::ui::Page p) { pages.push_back (p); }, [this] { ++done; });
        tour->setLookAndFeel (&look);
        tour->setSize (1120, 760);
        tour->go (0);
    }
    void TearDown() override
    {
        if (tour)
            tour->setLookAndFeel (nullptr);
    }
};

// The card for the target (100, 300, 200, 60) is at (16, 378) and ends at x 476. The next button
// ends 22 px before that, at 454, and the back button ends 8 px before the next one.
TEST_F (TourTest, StepsShowTheirPageThenReadTheirTarget)
{
    make (4);
    EXPECT_EQ (tour->index, 0);
    EXPECT_EQ (tour->targetArea, juce::Rectangle<int> (100, 300, 200, 60));
    EXPECT_FALSE (tour->back.isVisible());
    EXPECT_EQ (tour->next.getButtonText(), "next");
    EXPECT_EQ (tour->next.getBounds(), juce::Rectangle<int> (358, 570, 96, 34)); // card (16, 378)
    EXPECT_EQ (tour->back.getBounds(), juce::Rectangle<int> (270, 570, 80, 34));

    tour->next.triggerClick();
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (tour->index, 1);
    EXPECT_TRUE (tour->back.isVisible());
    EXPECT_EQ (tour->targetArea.getX(), 101);

    // The last step's longer label widens the button to 170, so the right edges are compared with
    // the card instead of fixed positions.
    tour->go (99); // clamped to the last step
    EXPECT_EQ (tour->index, 3);
    EXPECT_EQ (tour->next.getButtonText(), "start making music");
    EXPECT_EQ (tour->next.getWidth(), 170);
    const auto card = Tour::cardFor (tour->targetArea, 1120, 760);
    EXPECT_EQ (tour->next.getRight(), card.getRight() - 22);
    EXPECT_EQ (tour->back.getRight(), tour->next.getX() - 8);
    tour->go (-5);
    EXPECT_EQ (tour->index, 0);
    using sv::ui::Page;
    // One page per entered step, in order: 0, 1, 3 (from 99) and 0 (from -5). A clamped step still
    // shows its page, and going past the end through go doesn't finish the tour.
    EXPECT_EQ (pages, (std::vector<Page>{ Page::write, Page::studio, Page::studio, Page::write }));
    EXPECT_EQ (done, 0);
}

// Starting at the middle one of three steps leaves room both ways, so a key that wrongly moved
// would show. Keys that move nothing, Escape among them, still return true and so don't travel on
// to the editor behind.
TEST_F (TourTest, KeysMoveOnlyWithoutModifiersAndAreAllConsumed)
{
    make (3);
    using K = juce::KeyPress;
    const struct
    {
        K key;
        int index; // after the key, from step 1
    } cases[] = {
        { K (K::rightKey), 2 },
        { K (K::returnKey), 2 },
        { K (K::leftKey), 0 },
        { K (K::rightKey, juce::ModifierKeys::shiftModifier, 0), 1 },
        { K (K::leftKey, juce::ModifierKeys::ctrlModifier, 0), 1 },
        { K (K::returnKey, juce::ModifierKeys::altModifier, 0), 1 },
        { K ('a'), 1 },
        { K (K::escapeKey), 1 },
    };
    for (const auto& c : cases)
    {
        tour->go (1);
        EXPECT_TRUE (tour->keyPressed (c.key)) << c.key.getTextDescription();
        HeadlessHost::pumpMessages (20);
        EXPECT_EQ (tour->index, c.index) << c.key.getTextDescription();
    }
    tour->go (0);
    tour->keyPressed (K (K::leftKey));
    EXPECT_EQ (tour->index, 0);
}

// The finish callback only counts here, so the same tour survives and can be put back on its last
// step for each of the three ways.
TEST_F (TourTest, TheLastNextReturnOrRightFinishes)
{
    make (2);
    for (auto finish : { 0, 1, 2 })
    {
        tour->go (1);
        const auto before = done;
        if (finish == 0)
            tour->next.triggerClick();
        else
            tour->keyPressed (juce::KeyPress (finish == 1 ? juce::KeyPress::returnKey : juce::KeyPress::rightKey));
        HeadlessHost::pumpMessages (20);
        EXPECT_EQ (done, before + 1) << finish;
    }
}

TEST_F (TourTest, DimsAllButTheHighlightAndDrawsTheCard)
{
    // Ten steps, so that index 2 is drawn as "3/10"; the drawn text is searched without its
    // spaces.
    make (10);
    tour->go (2);
    look.applyTheme (0);
    const auto d = svtest::drawComponent (*tour);
    const auto hole = tour->targetArea;
    EXPECT_EQ (d.at (hole.getCentreX(), hole.getCentreY()).getAlpha(), 0); // clear inside
    EXPECT_TRUE (svtest::near (d.at (5, 5), juce::Colours::black.withAlpha ((juce::uint8) 0xb8), 3));
    EXPECT_TRUE (svtest::near (d.at (hole.getX() + 40, hole.getY() - 6), look.theme->accent, 40)); // the outline
    EXPECT_NE (d.find ("3/10"), nullptr);
    EXPECT_NE (d.find ("Step2"), nullptr);

    // A resize keeps the rectangle read when the step was entered.
    tour->setSize (1400, 900);
    EXPECT_EQ (tour->targetArea, hole);
}

// The point (150, 320) lies inside both the button and the first step's highlight, which spans x
// 100 to 300 and y 300 to 360. The first lookup proves that the button is reachable there before
// the tour covers it.
TEST_F (TourTest, ClicksStopAtTheOverlayEvenInsideTheHighlight)
{
    juce::Component editor;
    editor.setSize (1120, 760);
    editor.setVisible (true);
    juce::TextButton beneath ("beneath");
    editor.addAndMakeVisible (beneath);
    beneath.setBounds (120, 310, 100, 30);
    EXPECT_EQ (editor.getComponentAt (150, 320), &beneath);
    make (3);
    editor.addAndMakeVisible (*tour);
    tour->setBounds (editor.getLocalBounds());
    EXPECT_EQ (editor.getComponentAt (150, 320), tour.get());
    // The fixture owns the tour and outlives this local parent, so the tour is taken out before
    // the parent is destroyed.
    editor.removeChildComponent (tour.get());
}

TEST (TourSteps, TheEditorsTenSteps)
{
    sv::ui::TourTargets t;
    t.optionsColumn = [] { return juce::Rectangle<int> (700, 100, 348, 290); };
    t.referenceArea = [] { return juce::Rectangle<int> (28, 100, 672, 290); };
    t.studioArea = [] { return juce::Rectangle<int> (28, 400, 1064, 300); };
    t.studioView = [] { return juce::Rectangle<int> (0, 80, 1120, 400); };
    t.trackEditor = [] { return juce::Rectangle<int> (0, 480, 1120, 280); };
    t.soundPanelArea = [] { return juce::Rectangle<int> (28, 84, 500, 644); };
    t.helpDot = [] { return juce::Rectangle<int> (210, 26, 18, 18); };
    const auto steps = sv::ui::tourSteps (t);
    ASSERT_EQ (steps.size(), 10u);
    using sv::ui::Page;
    const Page pages[] = { Page::write,  Page::write,  Page::write, Page::write, Page::write,
                           Page::studio, Page::studio, Page::sound, Page::write, Page::write };
    const char* titles[] = { "Welcome to Brakkensol", "1. Your samples", "2. Start a song",   "3. How it's written",
                             "4. Your song",          "5. Studio",       "6. The open track", "7. Sound",
                             "8. Your DAW",           "That's it" };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ (steps[i].page, pages[i]) << i;
        EXPECT_EQ (steps[i].title, titles[i]) << i;
        EXPECT_TRUE (steps[i].body.isNotEmpty()) << i;
    }
    EXPECT_EQ (steps[0].target, nullptr);
    // The second step narrows the options column to its lowest 44 rows: 100 + 290 - 44 = 346.
    EXPECT_EQ (steps[1].target(), juce::Rectangle<int> (700, 346, 348, 44));
    EXPECT_EQ (steps[7].target(), juce::Rectangle<int> (28, 84, 500, 644));
    // The help dot grown by 10 px at each side and 8 px above and below: 210 - 10 = 200 and 26 - 8
    // = 18.
    EXPECT_EQ (steps[9].target(), juce::Rectangle<int> (200, 18, 38, 34));
    EXPECT_TRUE (steps[2].body.contains ("\"dark trap in G minor with flute\""));
}
} // namespace
