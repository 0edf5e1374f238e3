/*
 * Paints a card's background in two passes, both filling the same rectangle under a rounded clip
 * that the saved state drops on return.
 */
#include "ui/pages/export/OverlayCard.h"

namespace sv::ui
{
void paintOverlayCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Colour base, juce::Colour accent)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth();
    juce::Graphics::ScopedSaveState clip (g);
    juce::Path rounded;
    rounded.addRoundedRectangle (card, 20.0f);
    g.reduceClipRegion (rounded);
    g.setColour (base.interpolatedWith (juce::Colour (0xFF0D0D11), 0.6f));
    g.fillRect (card);
    // Radial: strongest 40 left of the right edge, fading to nothing about 368 away, the distance
    // to the second point.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x47), x + w - 40.0f, y, accent.withAlpha ((juce::uint8) 0),
                                             x + w - 300.0f, y + 260.0f, true));
    g.fillRect (card);
}
} // namespace sv::ui
