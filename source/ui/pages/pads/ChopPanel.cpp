#include "ui/pages/pads/ChopPanel.h"

#include <algorithm>

namespace sv::ui
{
namespace
{
    juce::Colour at (juce::Colour c, float alpha)
    {
        return c.withAlpha (std::clamp (alpha, 0.0f, 1.0f));
    }
} // namespace

void drawPad (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow, const juce::String& name,
              const juce::String& badge, const juce::String& detail, bool selected, const juce::Font& nameFont, const juce::Font& smallFont,
              juce::Colour textColour, juce::Colour detailColour)
{
    if (glow > 0.6f)
    {
        // Pressed in: at most 1.5 px at glow 1.
        const float d = (glow - 0.6f) * 1.5f / 0.4f;
        area = { area.getX() + d, area.getY() + d, std::max (area.getWidth() - 2.0f * d, 0.0f),
                 std::max (area.getHeight() - 2.0f * d, 0.0f) };
    }
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (glow > 0.01f)
    {
        // The opaque body hides the halo's middle: only its rim is filled.
        juce::Graphics::ScopedSaveState rim (g);
        g.excludeClipRegion (area.reduced (16.0f).getSmallestIntegerContainer().reduced (1));
        const float a = 0.07f * glow;
        const float grow[] = { 3.0f, 6.0f, 9.0f, 12.0f };
        const float alpha[] = { a, 0.75f * a, 0.5f * a, 0.25f * a };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (at (colour, alpha[i]));
            g.fillRoundedRectangle (area.expanded (grow[i]), 16.0f + grow[i]);
        }
    }

    juce::Path body;
    body.addRoundedRectangle (area, 16.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff17171d), x, y, juce::Colour (0xff0b0b0f), x, y + h, false));
    g.fillPath (body);
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (body);
        g.setGradientFill (juce::ColourGradient (at (colour, 0.2f + 0.55f * glow), x + w / 2.0f, y + 1.15f * h, colour.withAlpha (0.0f),
                                                 x + w / 2.0f, y + 1.15f * h - h, true));
        g.fillRect (area.withTop (y + 0.15f * h)); // the glow's circle starts that far down
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), x, y,
                                                 juce::Colours::white.withAlpha (0.0f), x, y + 18.0f, false));
        g.fillRect (juce::Rectangle<float> (x, y, w, 18.0f).getIntersection (area));
    }

    const juce::Colour outline = selected       ? colour.withAlpha ((juce::uint8) 0xf2)
                                 : glow > 0.01f ? at (colour, 0.35f + 0.6f * glow)
                                                : juce::Colours::white.withAlpha ((juce::uint8) 0x12);
    g.setColour (outline);
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 16.0f,
                            selected || glow > 0.3f ? 1.6f : 1.0f);

    const juce::Rectangle<float> content (x + 14.0f, y + 12.0f, std::max (w - 28.0f, 0.0f), std::max (h - 24.0f, 0.0f));
    // A pad too small for its content cuts it at its own edge.
    juce::Graphics::ScopedSaveState inside (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    if (badge.isNotEmpty())
    {
        const juce::Rectangle<float> box (content.getX(), content.getY(), 24.0f, 22.0f);
        g.setColour (at (juce::Colours::white, 0.05f + 0.1f * glow));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (textColour.withAlpha ((juce::uint8) 0xd9));
        g.setFont (smallFont);
        g.drawText (badge, box, juce::Justification::centred, false);
    }

    const juce::Point<float> dot (content.getRight() - 3.5f, content.getY() + 11.0f);
    g.setColour (at (colour, 0.25f + 0.75f * glow));
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
    if (glow > 0.05f)
    {
        g.setColour (at (colour, 0.3f * glow));
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (dot));
    }

    const float band = std::min (content.getHeight(), detail.isNotEmpty() ? 34.0f : 18.0f);
    auto nameBand = content.withTop (content.getBottom() - band);
    const auto nameArea = nameBand.removeFromTop (std::min (band, 18.0f));
    g.setColour (textColour.withAlpha ((juce::uint8) 0xeb));
    g.setFont (nameFont);
    g.drawText (name, nameArea, juce::Justification::bottomLeft, true);
    if (detail.isNotEmpty())
    {
        g.setColour (detailColour);
        g.setFont (smallFont);
        g.drawText (detail, nameBand, juce::Justification::bottomLeft, true);
    }
}
} // namespace sv::ui
