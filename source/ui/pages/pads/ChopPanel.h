#pragma once

// What the pad panels draw their pads with: drawPad paints one pad with its glow, badge, dot, name and
// detail, and padBaseColours are the four pad colours the panels cycle through. The chop pads panel
// lives in these files too. Message thread.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sv::ui
{
/** Violet, green, amber and blue: pad i takes entry i mod 4. */
inline constexpr std::array<juce::uint32, 4> padBaseColours{ 0xff8b6cf6, 0xff5fbf8f, 0xffd9a05b, 0xff6aaed6 };

/** Paints one pad into area: glow runs from 0 (idle) to 1 (just hit) and above 0.6 presses the pad in;
    badge (top left) and detail (under the name) may be empty; an area too small for its content box
    cuts the texts rather than drawing a negative box. */
void drawPad (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow, const juce::String& name,
              const juce::String& badge, const juce::String& detail, bool selected, const juce::Font& nameFont, const juce::Font& smallFont,
              juce::Colour textColour, juce::Colour detailColour);
} // namespace sv::ui
