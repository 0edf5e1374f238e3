// The window's size rules: the start size from the settings, the scale of a window size, the
// editor's logical size, when settings are written, and the developer's global scale.

#include "ui/WindowScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace window = sv::ui::window;

// Checks the window's size rules on plain numbers, without opening a window. Stored settings give
// a start size, a window size gives a scale, and that scale gives the editor's logical bounds,
// which multiplied back fill the window. A separate rule compares the current scale and size with
// those last stored to decide on a write, and another reads a global scale from text.
TEST (WindowScale, TheStartSizeFollowsTheSettingsWithinTheLimits)
{
    const juce::var none;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const struct
    {
        juce::var scale, width, height;
        double wantScale;
        int wantWidth, wantHeight;
        const char* what;
    } cases[] = {
        { none, none, none, 1.0, 1120, 760, "no settings: the design size" },
        { 3.0, none, none, 2.0, 2240, 1520, "scale 3 is clamped to 2" },
        { 0.1, none, none, 0.6, 672, 456, "scale 0.1 is raised to 0.6" },
        { 1.5, none, none, 1.5, 1680, 1140, "scale only" },
        { 0.75, 1000, 700, 0.75, 1000, 700, "stored sizes win" },
        { 1.0, 300, 200, 1.0, 672, 456, "small sizes are raised to the minimum" },
        { 1.0, 90000, 70000, 1.0, 8000, 5000, "a damaged file opens no giant window" },
        { nan, none, none, 1.0, 1120, 760, "NaN counts as missing" },
        { inf, inf, -inf, 1.0, 1120, 760, "infinities count as missing" },
        { 1.0, 1.0e300, -5, 1.0, 8000, 456, "huge and negative sizes are cut to the limits" },
        { "1.5", "900", true, 1.0, 1120, 760, "text and bools count as missing" },
        { 1, 1200.6, 800.4, 1.0, 1201, 800, "int scale, sizes rounded" },
    };
    for (const auto& c : cases)
    {
        const auto start = window::startSize (c.scale, c.width, c.height);
        EXPECT_DOUBLE_EQ (start.scale, c.wantScale) << c.what;
        EXPECT_EQ (start.width, c.wantWidth) << c.what;
        EXPECT_EQ (start.height, c.wantHeight) << c.what;
    }
}

// For 900 x 900 the ratios are 900 / 1120 = 0.80 and 900 / 760 = 1.18; the smaller one wins, and
// the spare height becomes logical height, 900 / 0.80357 = 1120. At 600 x 400 the ratio 0.526 is
// raised to 0.6, so the editor gets 1000 x 667, less than its design size.
TEST (WindowScale, TheEditorFillsTheWindowAtTheSmallerRatioClamped)
{
    const struct
    {
        int width, height;
        float scale;
        int logicalWidth, logicalHeight;
    } cases[] = {
        { 1120, 760, 1.0f, 1120, 760 }, { 900, 900, 0.8035714f, 1120, 1120 }, { 2240, 1520, 2.0f, 1120, 760 },
        { 672, 456, 0.6f, 1120, 760 },  { 600, 400, 0.6f, 1000, 667 },        { 8000, 5000, 2.0f, 4000, 2500 },
        { 1680, 760, 1.0f, 1680, 760 },
    };
    for (const auto& c : cases)
    {
        const auto s = window::scaleFor (c.width, c.height);
        EXPECT_NEAR (s, c.scale, 1.0e-6f) << c.width << " x " << c.height;
        EXPECT_EQ (window::editorBounds (c.width, c.height, s), juce::Rectangle<int> (0, 0, c.logicalWidth, c.logicalHeight))
            << c.width << " x " << c.height;
    }
}

// A scale difference of 0.005 is ignored and one of 0.02 is written, while a single pixel in
// either direction is enough.
TEST (WindowScale, ASizeOrAScaleChangeIsWrittenAndNothingElse)
{
    const window::Stored fresh;
    EXPECT_TRUE (window::needsWrite (fresh, 1.0f, 1120, 760)); // the first resize writes all three keys
    const window::Stored last{ 1.0, 1120, 760 };
    EXPECT_FALSE (window::needsWrite (last, 1.0f, 1120, 760));
    EXPECT_FALSE (window::needsWrite (last, 1.005f, 1120, 760));
    EXPECT_TRUE (window::needsWrite (last, 1.02f, 1120, 760));
    EXPECT_TRUE (window::needsWrite (last, 1.0f, 1121, 760));
    EXPECT_TRUE (window::needsWrite (last, 1.0f, 1120, 761));
}

// Both ends of the range, 0.25 and 4, are accepted. Spaces around the number are allowed but
// trailing letters aren't, and 1e400 is too large for a double.
TEST (WindowScale, TheDevelopersScaleAppliesOnlyAsAFiniteNumberInRange)
{
    const struct
    {
        const char* text;
        double want; // 0: none
    } cases[] = { { nullptr, 0 }, { "", 0 },   { "1.5", 1.5 }, { " 2 ", 2 }, { "0.25", 0.25 }, { "4", 4 },   { "0.2", 0 },
                  { "5", 0 },     { "-1", 0 }, { "nan", 0 },   { "inf", 0 }, { "1e400", 0 },   { "big", 0 }, { "1.5x", 0 } };
    for (const auto& c : cases)
    {
        const auto got = window::uiScaleOverride (c.text);
        if (c.want == 0)
            EXPECT_FALSE (got.has_value()) << (c.text ? c.text : "null");
        else
            EXPECT_EQ (got.value_or (-1), c.want) << c.text;
    }
}
} // namespace
