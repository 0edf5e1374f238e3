// The reference card's backdrop drawn from its kept image: the pixels of a direct paint, on a zoomed
// window too, and the image drawn anew for a new size, theme or zoom but not for a repaint or a move.

#include "ui/look/LookTestSupport.h"

#include "ui/pages/write/CardBackdrop.h"

namespace
{
using sv::ui::write::CardBackdrop;

/** The page's background, filled over the whole image first, with paint drawn at scale over it. */
juce::Image drawnAt (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (sv::ui::theme (0)->backgroundTop);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

/** The largest difference of any channel of any pixel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

constexpr int canvasWidth = 800, canvasHeight = 400;

/** How far the backdrop drawn through the cache lands from a direct paint of the same card. */
int differenceFromDirect (CardBackdrop& backdrop, juce::Rectangle<int> area, int theme, float scale)
{
    const auto& t = *sv::ui::theme (theme);
    const auto cached = drawnAt (canvasWidth, canvasHeight, scale, [&] (juce::Graphics& g) { backdrop.draw (g, area, t); });
    const auto direct = drawnAt (canvasWidth, canvasHeight, scale, [&] (juce::Graphics& g) { CardBackdrop::paint (g, area.toFloat(), t); });
    return largestDifference (cached, direct);
}

// The image is blended over the page once where the direct paint blends each layer, which only
// the anti-aliased corners can tell apart, by a few levels.
constexpr int tolerance = 6;

TEST (CardBackdrop, DrawsThePixelsOfADirectPaint)
{
    const struct
    {
        int theme;
        juce::Rectangle<int> area;
        float scale; // the window's zoom times the display's
    } cases[] = {
        { 0, { 0, 0, 756, 290 }, 1.0f }, // the card at the bench's size
        { 2, { 24, 18, 336, 290 }, 1.0f },
        { 3, { 24, 18, 336, 290 }, 2.0f },
        { 1, { 8, 4, 500, 300 }, 1.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " at " + juce::String (c.scale) + ", theme " + juce::String (c.theme));
        CardBackdrop backdrop;
        EXPECT_LE (differenceFromDirect (backdrop, c.area, c.theme, c.scale), tolerance);
        EXPECT_EQ (backdrop.builds(), 1);
    }
}

TEST (CardBackdrop, DrawsTheImageAnewOnlyForANewSizeThemeOrScale)
{
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        int theme;
        float scale;
        int builds; // after this draw
    } steps[] = {
        { "the first draw", { 0, 0, 600, 300 }, 0, 1.0f, 1 },    { "a repaint", { 0, 0, 600, 300 }, 0, 1.0f, 1 },
        { "a move", { 20, 10, 600, 300 }, 0, 1.0f, 1 },          { "a new theme", { 20, 10, 600, 300 }, 2, 1.0f, 2 },
        { "a wider card", { 20, 10, 640, 300 }, 2, 1.0f, 3 },    { "a shorter card", { 20, 10, 640, 280 }, 2, 1.0f, 4 },
        { "a zoomed window", { 20, 10, 640, 280 }, 2, 1.5f, 5 }, { "the zoom again", { 20, 10, 640, 280 }, 2, 1.5f, 5 },
        { "an empty card", { 20, 10, 0, 280 }, 2, 1.5f, 5 },
    };
    CardBackdrop backdrop;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto difference = differenceFromDirect (backdrop, step.area, step.theme, step.scale);
        EXPECT_LE (difference, tolerance) << "never an image of the card as it was";
        EXPECT_EQ (backdrop.builds(), step.builds);
    }
}
} // namespace
