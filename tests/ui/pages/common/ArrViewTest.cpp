// The bar window the section view and the studio share: bars under x, zoom and the wheel.

#include "ui/pages/common/ArrView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks how a window of bars maps to pixels and back, and how zooming and the wheel move it. The
// window is a first bar and a bar count, where a count of 0 means the whole song, and the song's
// length is passed into each call. The later tests run their steps on one view in sequence, so
// each expectation builds on the window the step before left behind.
TEST (ArrView, MapsBarsAndClampsTheWindowToTheSong)
{
    struct Case
    {
        double first, visible;
        int songBars;
        double bar;
        float x;
    };
    // Every case draws 160 pixels from x 10. With 8 bars shown from bar 4, bar 8 lies halfway: 10
    // + (8 - 4) / 8 * 160 = 90.
    const Case cases[] = {
        { 0, 0, 16, 0, 10.0f },                            // a fresh window shows the whole song
        { 0, 0, 16, 16, 170.0f }, { 0, 40, 16, 8, 90.0f }, // more bars than the song: the whole song
        { -3, 4, 16, 0, 10.0f },                           // a first bar below 0 reads as 0
        { 14, 4, 16, 12, 10.0f },                          // past the end: the last 4 bars
        { 4, 8, 16, 8, 90.0f },   { 0, 0, 0, 1, 170.0f },  // an empty song counts as one bar
    };
    for (const auto& c : cases)
    {
        ArrView v;
        v.firstBar = c.first;
        v.visibleBars = c.visible;
        EXPECT_FLOAT_EQ (v.xOf (c.bar, 10.0f, 160.0f, c.songBars), c.x) << c.first << " " << c.visible;
        EXPECT_NEAR (v.barAt (c.x, 10.0f, 160.0f, c.songBars), c.bar, 1e-5);
    }
    ArrView v;
    EXPECT_NEAR (v.barAt (50.0f, 0.0f, 0.0f, 16), 16 * 50.0, 1e-9) << "a zero-width view divides by one pixel";
}

TEST (ArrView, ZoomKeepsTheAnchorAndStaysWithinTwoBarsAndTheSong)
{
    ArrView v;
    int changes = 0;
    v.onChange = [&] { ++changes; };
    // The stored count of 0 counts as 16 bars here, so a factor of 0.5 gives 8.
    v.zoomAbout (0.5, 8.0, 16); // 8 bars about bar 8: 4..12
    EXPECT_DOUBLE_EQ (v.visibleBars, 8.0);
    EXPECT_DOUBLE_EQ (v.firstBar, 4.0);
    EXPECT_FLOAT_EQ (v.xOf (8.0, 0.0f, 100.0f, 16), 50.0f) << "the anchor stays where it was";
    v.zoomAbout (0.01, 8.0, 16);
    EXPECT_DOUBLE_EQ (v.visibleBars, 2.0) << "never fewer than 2 bars";
    v.zoomAbout (100.0, 8.0, 16);
    EXPECT_DOUBLE_EQ (v.visibleBars, 0.0) << "the whole song is stored as 0";
    EXPECT_DOUBLE_EQ (v.firstBar, 0.0);
    EXPECT_EQ (changes, 3);

    ArrView one;
    // The one-bar song overrides the two-bar minimum.
    one.zoomAbout (0.1, 0.0, 1);
    EXPECT_DOUBLE_EQ (one.visibleBars, 0.0) << "a one-bar song shows its one bar";
}

TEST (ArrView, TheWheelZoomsWithCommandScrollsSidewaysAndLeavesVerticalToTheCaller)
{
    juce::Component view;
    view.setSize (200, 100);
    const auto event = [&] (juce::ModifierKeys mods, float x)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 1.0f, 0, 0, 0, 0, &view, &view,
                                 juce::Time::getCurrentTime(), { x, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    };
    const auto wheel = [] (float dx, float dy)
    {
        juce::MouseWheelDetails w{};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isSmooth = false;
        return w;
    };
    ArrView v;
    int changes = 0;
    v.onChange = [&] { ++changes; };

    // A sideways wheel is consumed even with nowhere to scroll, but onChange stays silent.
    EXPECT_TRUE (v.wheel (event ({}, 50), wheel (0.5f, 0.0f), 0, 100, 16)) << "the whole song shown: used, unchanged";
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (v.wheel (event ({}, 50), wheel (0.0f, 0.5f), 0, 100, 16)) << "vertical: the caller's";

    // The count becomes 16 * exp(-0.6), about 8.8 bars, so the window starts near bar 3.6 and the
    // scrolls below have room on both sides without clamping.
    EXPECT_TRUE (v.wheel (event (juce::ModifierKeys::commandModifier, 50), wheel (0.0f, 0.25f), 0, 100, 16));
    EXPECT_NEAR (v.visibleBars, 16 * std::exp (-2.4 * 0.25), 1e-4) << "wheel up shows fewer bars";
    EXPECT_NEAR (v.barAt (50, 0, 100, 16), 8.0, 1e-4) << "about the bar under the mouse";

    const double first = v.firstBar, shown = v.visibleBars;
    EXPECT_TRUE (v.wheel (event ({}, 50), wheel (-0.1f, 0.0f), 0, 100, 16));
    EXPECT_NEAR (v.firstBar, first - 0.6 * 0.1 * shown, 1e-4) << "one unit of travel moves the window by 0.6 of its width";
    // The same negative delta moves the window the opposite way when it is vertical, so this
    // undoes the sideways step.
    EXPECT_TRUE (v.wheel (event (juce::ModifierKeys::shiftModifier, 50), wheel (0.0f, -0.1f), 0, 100, 16));
    EXPECT_NEAR (v.firstBar, first, 1e-4) << "Shift turns a vertical wheel into a sideways scroll";
    // One zoom and two scrolls; the first two wheel calls added nothing.
    EXPECT_EQ (changes, 3);
}
} // namespace
