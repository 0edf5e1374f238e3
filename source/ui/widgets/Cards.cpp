/*
 * Paints the shared look of a card, its caption and its title, with colours from the theme passed
 * in.
 */
#include "ui/widgets/Cards.h"

#include <algorithm>

namespace sv::ui::cards
{
void card (juce::Graphics& g, const juce::Rectangle<int>& r, const Theme& theme)
{
    const auto f = r.toFloat();
    g.setColour (theme.panel);
    g.fillRoundedRectangle (f, 12.0f);
    g.setColour (theme.line);
    // The edge is inset by half its stroke so it stays inside r: a width of 100 gives an outline
    // 99 wide. The clamp keeps an empty rect from going negative.
    g.drawRoundedRectangle (
        { f.getX() + 0.5f, f.getY() + 0.5f, std::max (f.getWidth() - 1.0f, 0.0f), std::max (f.getHeight() - 1.0f, 0.0f) }, 12.0f, 1.0f);
}

void label (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& r, const Theme& theme,
            juce::Justification justification)
{
    g.setFont (mono (10.5f, false, 0.14f));
    g.setColour (theme.textDim);
    g.drawText (text.toUpperCase(), r, justification, false);
}

void title (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& r, const Theme& theme)
{
    g.setFont (font (19.0f, medium, -0.01f));
    g.setColour (theme.text);
    g.drawText (text, r, juce::Justification::centredLeft, false);
}
} // namespace sv::ui::cards
