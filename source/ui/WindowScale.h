#pragma once

// The window's size rules: the editor is always laid out at the design size and scaled to fit the
// window; the scale and size are remembered in the settings. Pure functions, any thread.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace sv::ui::window
{
constexpr int designWidth = 1120, designHeight = 760;
constexpr double minScale = 0.6, maxScale = 2.0;
constexpr int minWidth = 672, minHeight = 456; // the design size at the smallest scale
constexpr int maxWidth = 8000, maxHeight = 5000;
constexpr juce::uint32 background = 0xff0d0d10;
constexpr double scaleStep = 0.01; // a smaller change of scale is not written

/** A stored setting as a number: ints and finite doubles; anything else (text, bools, NaN,
    infinities, missing) is no number. */
std::optional<double> storedNumber (const juce::var& value);

/** The scale and window size the window opens at. */
struct StartSize
{
    double scale = 1.0;
    int width = designWidth, height = designHeight;
};

/** The start size from the stored "uiScale", "uiWidth" and "uiHeight" (void when missing): the scale
    clamped to 0.6..2.0; a missing size is the design size times the scale; sizes are kept within
    672 x 456 .. 8000 x 5000 (a damaged file must not open a giant window). */
StartSize startSize (const juce::var& uiScale, const juce::var& uiWidth, const juce::var& uiHeight);

/** The editor's scale in a window of w x h: the smaller of the two ratios to the design size, in
    single precision, clamped to 0.6..2.0. */
float scaleFor (int width, int height);

/** The editor's logical bounds in a window of w x h at scale s: it always fills the window, so at
    the limits the logical size grows instead of the scale. */
juce::Rectangle<int> editorBounds (int width, int height, float scale);

/** What was last written to the settings: lastScale starts at -1 so the first resize writes. */
struct Stored
{
    double scale = -1.0;
    int width = 0, height = 0;
};

/** Whether a resize to width x height at scale must write the settings: the scale moved by more
    than 0.01 or the size changed. */
bool needsWrite (const Stored& last, float scale, int width, int height);

/** SV_UI_SCALE's global scale factor: a finite number in 0.25..4, else none. */
std::optional<double> uiScaleOverride (const char* text);
} // namespace sv::ui::window
