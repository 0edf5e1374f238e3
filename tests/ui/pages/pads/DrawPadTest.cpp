// drawPad painted into images: pressed in only above a glow of 0.6, a halo only above 0.01, and a pad
// smaller than its content box painting nothing outside itself.

#include "ui/look/Theme.h"
#include "ui/pages/pads/ChopPanel.h"

#include <gtest/gtest.h>

namespace
{
/** A pad drawn at (20, 20, w, h) on a clear 120 x 120 image. */
juce::Image padImage (float glow, float w = 80.0f, float h = 80.0f, const juce::String& badge = "Z", const juce::String& detail = {})
{
    juce::Image image (juce::Image::ARGB, 120, 120, true);
    juce::Graphics g (image);
    sv::ui::drawPad (g, { 20.0f, 20.0f, w, h }, juce::Colour (sv::ui::padBaseColours[0]), glow, "KICK", badge, detail, false,
                     sv::ui::mono (10.0f, true, 0.14f), sv::ui::mono (9.0f, false, 0.08f), juce::Colours::white, juce::Colours::grey);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (DrawPad, PressesInOnlyAboveAGlowOfSixTenths)
{
    // The pad's left column, half way down: the body itself, or only the faint halo once pressed in.
    EXPECT_GT (alphaAt (padImage (0.6f), 20, 60), 200) << "0.6 is not pressed";
    EXPECT_GT (alphaAt (padImage (0.0f), 20, 60), 200);
    EXPECT_LT (alphaAt (padImage (1.0f), 20, 60), 100) << "1.0 is 1.5 px in";
}

TEST (DrawPad, DrawsAHaloOnlyAboveAGlowOfOneHundredth)
{
    for (const float glow : { 0.0f, 0.01f })
    {
        const auto image = padImage (glow);
        EXPECT_EQ (alphaAt (image, 15, 60), 0) << glow;
        EXPECT_EQ (alphaAt (image, 60, 10), 0) << glow;
    }
    EXPECT_GT (alphaAt (padImage (1.0f), 15, 60), 0) << "a fresh hit glows around the pad";
}

TEST (DrawPad, APadSmallerThanItsContentPaintsNothingOutsideItself)
{
    const auto image = padImage (0.0f, 20.0f, 20.0f, "Q", "C1");
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (x < 20 || x >= 40 || y < 20 || y >= 40)
                ASSERT_EQ (alphaAt (image, x, y), 0) << x << ", " << y;
    EXPECT_GT (alphaAt (image, 30, 30), 200) << "the body is still drawn";
}
