#pragma once

// The card the export folder's overlays draw their content on: the base colour deepened towards
// near-black with the accent's glow from its top right corner, clipped to its rounded outline.
// Message thread.

#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{
/** Fills card (corner 20) with base 60 % of the way to #0D0D11, then the accent's glow over it. */
void paintOverlayCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Colour base, juce::Colour accent);
} // namespace sv::ui
