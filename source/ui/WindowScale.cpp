/*
 * Turns stored settings and window sizes into a scale and bounds that stay within fixed limits.
 * Stored values pass through storedNumber first, so a damaged setting falls back to a default.
 * While the window is open, scaleFor gives the scale, editorBounds the logical size for it, and
 * needsWrite tells whether to store the result.
 */
#include "ui/WindowScale.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::window
{
std::optional<double> storedNumber (const juce::var& value)
{
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;
    const auto number = static_cast<double> (value);
    if (!std::isfinite (number))
        return std::nullopt;
    return number;
}

namespace
{
    int storedSize (const juce::var& value, int fallback, int low, int high)
    {
        const auto number = storedNumber (value);
        const auto size = number ? std::round (*number) : (double) fallback;
        // Clamped as a double before the cast, since a huge stored number would not fit an int.
        return (int) std::clamp (size, (double) low, (double) high);
    }
} // namespace

StartSize startSize (const juce::var& uiScale, const juce::var& uiWidth, const juce::var& uiHeight)
{
    StartSize start;
    start.scale = std::clamp (storedNumber (uiScale).value_or (1.0), minScale, maxScale);
    // The fallback uses the clamped scale: at 1.5 a missing size becomes 1680 x 1140.
    start.width = storedSize (uiWidth, (int) std::lround (designWidth * start.scale), minWidth, maxWidth);
    start.height = storedSize (uiHeight, (int) std::lround (designHeight * start.scale), minHeight, maxHeight);
    return start;
}

float scaleFor (int width, int height)
{
    const auto s = std::min ((float) width / (float) designWidth, (float) height / (float) designHeight);
    return std::clamp (s, (float) minScale, (float) maxScale);
}

// A 2800 x 1900 window has a ratio of 2.5, held at 2.0, so the logical size becomes 1400 x 950.
juce::Rectangle<int> editorBounds (int width, int height, float scale)
{
    return { 0, 0, juce::roundToInt ((float) width / scale), juce::roundToInt ((float) height / scale) };
}

bool needsWrite (const Stored& last, float scale, int width, int height)
{
    return std::abs ((double) scale - last.scale) > scaleStep || width != last.width || height != last.height;
}

std::optional<double> uiScaleOverride (const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    const auto trimmed = juce::String (text).trim();
    // Keeps out words such as "nan" and trailing units such as "1.5x".
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789.+-eE"))
        return std::nullopt;
    const auto value = trimmed.getDoubleValue();
    if (!std::isfinite (value) || value < 0.25 || value > 4.0)
        return std::nullopt;
    return value;
}
} // namespace sv::ui::window
