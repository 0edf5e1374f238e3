#pragma once

// The pages' cards as the editor and the pages paint them: the rounded panel, its small caption
// and its title. Message thread.

#include "ui/look/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace sv::ui::cards
{
/** The rounded panel with its one-pixel edge. */
void card (juce::Graphics& g, const juce::Rectangle<int>& r, const Theme& theme);
/** A caption in dim upper-case mono. */
void label (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& r, const Theme& theme,
            juce::Justification justification = juce::Justification::centredLeft);
/** A card's title. */
void title (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& r, const Theme& theme);
} // namespace sv::ui::cards
