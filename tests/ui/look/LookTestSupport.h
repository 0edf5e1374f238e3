#pragma once

// The look tests' world: a message loop on the test thread, and drawing into images with a context
// that also notes every glyph it draws, so a test can ask which text was drawn where, in which face.

#include "ui/look/SkyvendaleLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace svtest
{
/** A run of glyphs drawn in one go with one font: the text of a drawText call, less its spaces. */
struct TextRun
{
    juce::String text;
    juce::String typeface, style;
    float height = 0.0f;
    float x = 0.0f, lastX = 0.0f, baseline = 0.0f; // glyph origins, in the drawing's coordinates
};

/** An ARGB image the drawing went into, and the text runs it drew. */
struct Drawing
{
    juce::Image image;
    std::vector<TextRun> runs;

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    /** The first run whose text is exactly text, or null. */
    const TextRun* find (const juce::String& text) const;
    /** The first run that starts with text less its spaces (runs hold none; long ones end in an ellipsis), or null. */
    const TextRun* startingWith (const juce::String& text) const;
};

/** Draws into a fresh transparent (or filled) image of the given size and notes the glyphs. */
Drawing draw (int width, int height, const std::function<void (juce::Graphics&)>& paint,
              juce::Colour fill = juce::Colours::transparentBlack);

/** Paints a component (and its children) the way the framework would. */
Drawing drawComponent (juce::Component& component, juce::Colour fill = juce::Colours::transparentBlack);

/** True when two colours differ by at most tolerance in every channel. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 2);

/** The folder the gallery PNGs go to, in the build tree. */
juce::File galleryFolder();
} // namespace svtest
