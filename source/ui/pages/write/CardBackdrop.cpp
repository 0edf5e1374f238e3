/*
 * Builds the card's look from translucent fills laid over one opaque tone, then keeps the result
 * as an image. draw hands paint to the kept image as the way to redraw it, and tells a theme
 * change by the theme's address.
 */
#include "ui/pages/write/CardBackdrop.h"

namespace sv::ui::write
{
void CardBackdrop::paint (juce::Graphics& g, juce::Rectangle<float> L, const Theme& t)
{
    // The rounded clip ends with this scope, so the caller's clip region comes back on return.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path card;
    card.addRoundedRectangle (L, corner);
    g.reduceClipRegion (card);
    g.setColour (t.inset); // the sunken card's tone
    g.fillRect (L);
    const juce::Point<float> glow (L.getX() + 0.78f * L.getWidth(), L.getY() + 0.18f * L.getHeight());
    g.setGradientFill (
        juce::ColourGradient (t.accent.withAlpha (0.55f), glow, t.accent.withAlpha (0.0f), glow.translated (420.0f, 0.0f), true));
    g.fillRect (L);
    const juce::Point<float> corner2 (L.getX() + 0.98f * L.getWidth(), L.getBottom());
    g.setGradientFill (juce::ColourGradient (t.accentLight.withAlpha (0.22f), corner2, t.accentLight.withAlpha (0.0f),
                                             corner2.translated (300.0f, 0.0f), true));
    g.fillRect (L);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), L.getX(), L.getY(),
                                             juce::Colours::black.withAlpha (0.0f), L.getX() + 0.65f * L.getWidth(), L.getY(), false));
    g.fillRect (L);
    g.setColour (juce::Colours::white.withAlpha (0.025f));
    // One pixel in three is lightened: a card 96 high gets 32 lines.
    for (float y = L.getY(); y < L.getBottom(); y += 3.0f)
        g.fillRect (L.getX(), y, L.getWidth(), 1.0f);
}

void CardBackdrop::draw (juce::Graphics& g, juce::Rectangle<int> area, const Theme& theme)
{
    kept.draw (g, area, builtFor != &theme, [&] (juce::Graphics& into) { paint (into, area.toFloat(), theme); });
    // An empty area draws nothing, so the theme stays unrecorded and the next real draw still
    // redraws.
    if (!area.isEmpty())
        builtFor = &theme;
}
} // namespace sv::ui::write
