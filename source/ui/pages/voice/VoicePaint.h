#pragma once

// The voice page's two drawing pieces: the rounded panel behind each group of controls and the
// labelled percentage bar the version rows show. Message thread.

#include "ui/look/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace sv::ui::voicepage
{
/** A dark rounded panel; glow adds a soft accent light rising from below its bottom edge. */
void card (juce::Graphics& g, juce::Rectangle<float> area, const sv::ui::Theme& theme, bool glow);

/** label at the left, percent + "%" at the right, and a bar between them filled to percent. */
void meter (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, int percent, const sv::ui::Theme& theme);
} // namespace sv::ui::voicepage
