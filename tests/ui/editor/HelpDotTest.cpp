// Help dots without a display: which releases count, the owner's action, the bubble's text and size
// in the dot's theme, and the dot's "?".

#include "plugin/PluginTestEnvironment.h"
#include "ui/look/LookTestSupport.h"

#include "ui/widgets/Help.h"

namespace
{
// The press is fixed at (8, 8), the middle of the dot, so the cases differ just in where the
// button is let go. The coordinates are relative to the component.
juce::MouseEvent releaseAt (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                             juce::Time::getCurrentTime(), { 8.0f, 8.0f }, juce::Time::getCurrentTime(), 1, false);
}

TEST (HelpDot, OnlyAReleaseInsideRunsTheOwnersAction)
{
    HelpDot dot ("Tempo", "How fast the song goes.");
    // Placed away from the origin so that local and parent coordinates differ: (8, 8) counts
    // although it lies outside the dot's bounds in its parent.
    dot.setTopLeftPosition (40, 30);
    EXPECT_EQ (dot.getBounds(), juce::Rectangle<int> (40, 30, 16, 16));
    int clicks = 0;
    dot.onClick = [&] { ++clicks; };
    const struct
    {
        // The dot covers 0 to 15 both ways, and the results fit a position rounded to whole
        // pixels: 15.4 becomes 15 and counts, 15.6 becomes 16 and doesn't.
        float x, y;
        bool counts;
    } cases[] = { { 8, 8, true },   { 0, 0, true },   { 15.4f, 15.4f, true }, { 15.6f, 8, false },
                  { 16, 8, false }, { 8, 16, false }, { -1, 8, false },       { 30, 40, false } };
    for (const auto& c : cases)
    {
        // Compared as a difference, so one wrong case doesn't make the later ones fail too.
        const auto before = clicks;
        dot.mouseUp (releaseAt (dot, c.x, c.y));
        EXPECT_EQ (clicks - before, c.counts ? 1 : 0) << c.x << ", " << c.y;
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0); // the action ran in place of any bubble
}

TEST (HelpDot, BubbleShowsTitleThenBodyInTheLooksThemeAtMostThreeHundredWide)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    HelpDot dot ("Tempo", "How fast the song goes, in beats per minute. The host's tempo wins while it plays, "
                          "and the song follows it from the next bar on.");
    dot.setLookAndFeel (&look);
    auto bubble = dot.makeBubble();
    // The text may be 300 wide, with a margin of 4 on both sides. The title's x of about 4 below
    // is that left margin.
    EXPECT_LE (bubble->getWidth(), 308);
    EXPECT_GT (bubble->getHeight(), 40); // wrapped over several lines

    const auto d = svtest::drawComponent (*bubble);
    const auto* title = d.find ("Tempo");
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->style, "Medium");
    EXPECT_FLOAT_EQ (title->height, 15.0f);
    EXPECT_NEAR (title->x, 4.0f, 1.5f);
    ASSERT_FALSE (d.runs.empty());
    // The last run drawn belongs to the body, so its lighter style, smaller height and lower
    // baseline show that it follows the title.
    const auto& last = d.runs.back();
    EXPECT_EQ (last.style, "Light");
    EXPECT_FLOAT_EQ (last.height, 13.0f);
    EXPECT_GT (last.baseline, title->baseline);
    dot.setLookAndFeel (nullptr);

    // No title: only the body, all light.
    HelpDot untitled ("", "Short.");
    const auto plain = svtest::drawComponent (*untitled.makeBubble());
    ASSERT_FALSE (plain.runs.empty());
    // Checks all runs, so an empty title can't leave a stray one in the title's style.
    for (const auto& run : plain.runs)
        EXPECT_EQ (run.style, "Light") << run.text;
    EXPECT_NE (plain.find ("Short."), nullptr);
}

TEST (HelpDot, DrawsAQuestionMarkInTheThemesRing)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (1);
    HelpDot dot ("", "x");
    dot.setLookAndFeel (&look);
    const auto d = svtest::drawComponent (dot);
    const auto* mark = d.find ("?");
    ASSERT_NE (mark, nullptr);
    // The mark is drawn at 15 x 0.72, which is 10.8 high.
    EXPECT_NEAR (mark->height, 15.0f * 0.72f, 0.01f);
    // The ring, at the top middle, in the theme's light accent (its hue: the pale fill is under it).
    EXPECT_NEAR (d.at (8, 1).getHue(), look.theme->accentLight.getHue(), 0.03f) << d.at (8, 1).toDisplayString (true);
    // The dot is round, so the corner of its square must stay clear and let the parent show
    // through.
    EXPECT_EQ (d.at (0, 0).getAlpha(), 0);
    dot.setLookAndFeel (nullptr);
}
} // namespace
