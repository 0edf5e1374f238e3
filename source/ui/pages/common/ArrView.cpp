/*
 * Turns a stored bar window into screen positions and back, and moves it on zoom and scroll.
 * Readers go through the clamped shownBars and shownFirstBar, so stored values may lie outside the
 * song.
 */
#include "ui/pages/common/ArrView.h"

#include <algorithm>
#include <cmath>

double ArrView::shownBars (int songBars) const
{
    // Counting at least one bar keeps the result above 0, so the other methods can divide by it.
    const double n = std::max (songBars, 1);
    return visibleBars > 0.0 ? std::min (n, visibleBars) : n;
}

double ArrView::shownFirstBar (int songBars) const
{
    const double last = std::max (songBars - shownBars (songBars), 0.0);
    return firstBar < 0.0 ? 0.0 : std::min (last, firstBar);
}

float ArrView::xOf (double bar, float left, float width, int songBars) const
{
    const auto q = (float) ((bar - shownFirstBar (songBars)) / shownBars (songBars));
    return left + q * width;
}

double ArrView::barAt (float x, float left, float width, int songBars) const
{
    const float q = (x - left) / std::max (width, 1.0f);
    return shownFirstBar (songBars) + q * shownBars (songBars);
}

void ArrView::zoomAbout (double factor, double anchorBar, int songBars)
{
    const double songLength = songBars, n = std::max (songBars, 1);
    const double shown = shownBars (songBars), first = shownFirstBar (songBars);
    const double raw = shown * factor;
    const double smallest = std::min (songLength, 2.0);
    const double bars = raw < smallest ? smallest : std::min (n, raw);
    // Storing 0 rather than the length keeps the whole song in view if it grows later.
    visibleBars = bars >= songLength - 0.000001 ? 0.0 : bars;
    // The anchor keeps its fraction of the width: showing 8 of 16 bars from bar 4, halving about
    // bar 6 gives 4 bars from 6 - (2 / 8) * 4 = 5.
    const double start = anchorBar - ((anchorBar - first) / shown) * bars;
    const double upper = std::max (songLength - bars, 0.0);
    firstBar = start < 0.0 ? 0.0 : std::min (start, upper);
    if (onChange)
        onChange();
}

bool ArrView::wheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& w, float left, float width, int songBars)
{
    if (e.mods.isCommandDown() || e.mods.isCtrlDown())
    {
        const double k = w.isSmooth ? 1.6 : 2.4;
        // The exponential makes equal opposite turns cancel out, clamping aside; a positive deltaY
        // zooms in.
        zoomAbout (std::exp (-k * w.deltaY), barAt (e.position.x, left, width, songBars), songBars);
        return true;
    }
    const bool shift = e.mods.isShiftDown();
    double d = -w.deltaX;
    if (shift && std::abs (w.deltaX) < 0.0001f)
        d = w.deltaY;
    if (std::abs (d) <= 0.0001)
        return false;
    if (!shift && std::abs (w.deltaX) <= std::abs (w.deltaY))
        return false;
    const double shown = shownBars (songBars);
    // With the whole song showing there is nothing to scroll, yet the gesture still counts as
    // handled.
    if (shown >= songBars - 0.000001)
        return true;
    const double last = std::max (songBars - shown, 0.0);
    firstBar = std::clamp (shownFirstBar (songBars) - 0.6 * d * shown, 0.0, last);
    if (onChange)
        onChange();
    return true;
}
