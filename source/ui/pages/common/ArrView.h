#pragma once

// The bar window the section view and the studio share: which bars are on screen. Bar positions
// are fractional and count from 0. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ArrView
{
public:
    double firstBar = 0.0;          // first bar at the left edge
    double visibleBars = 0.0;       // bars across the width; 0 or less: the whole song
    std::function<void()> onChange; // after the wheel or a zoom moved the window

    /** The bars shown for a song of songBars bars: the window clamped to the song. */
    double shownBars (int songBars) const;
    /** The first bar shown, clamped so the window stays inside the song. */
    double shownFirstBar (int songBars) const;

    /** The x of a bar in a view whose bar area starts at left and is width wide. */
    float xOf (double bar, float left, float width, int songBars) const;
    /** The bar under x; the inverse of xOf. */
    double barAt (float x, float left, float width, int songBars) const;

    /** Scales the bars shown by factor, keeping anchorBar where it is on screen; then onChange. */
    void zoomAbout (double factor, double anchorBar, int songBars);

    /** One wheel or trackpad event over a view: zooms with Cmd/Ctrl, else scrolls sideways. False
        when the caller should handle it (a mostly vertical gesture without Shift). */
    bool wheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& w, float left, float width, int songBars);
};
