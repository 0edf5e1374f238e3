/*
 * Computes the layout, hit testing and texts of a track dock from plain numbers, with no state
 * kept between calls. Geometry runs from the dock's size to the ruler box and then to the waveform
 * area inside it; mapping a point to a bar uses the same side margin, so the two line up. A drag
 * is shown as its raw span while it runs and snapped to 8, 4, 2 or 1 bars for storing. Bars count
 * from 0 here and from 1 in the texts.
 */
#include "ui/pages/track/TrackHeaderRules.h"

#include "song/library/DisplayNames.h"
#include "ui/pages/track/TrackEditorRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::trackdock
{
namespace
{
    // Two spaces, a middle dot, two spaces.
    const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

    inline constexpr int toolWidth = 112, toolHeight = 26, toolStep = 120;
    inline constexpr int titleLeft = 54; // after "<"
    inline constexpr int titleHeight = 30, placeBottom = 54;
} // namespace

juce::Rectangle<int> rulerBox (int width, int height)
{
    return bandBounds (width, height);
}

RulerInner rulerInner (juce::Rectangle<int> box)
{
    // The label space comes off the bottom as well as the top, and a box smaller than its insets
    // gives a size of 0, not a negative one.
    return { (float) (box.getX() + rulerMargin), (float) std::max (box.getWidth() - 2 * rulerMargin, 0),
             (float) (box.getY() + rulerLabelSpace), (float) std::max (box.getHeight() - 2 * rulerLabelSpace, 0) };
}

juce::Rectangle<int> toolSlot (int width, int height, int slot)
{
    const auto box = rulerBox (width, height);
    // Buttons 112 wide step left by 120, which leaves 8 px between them: in a dock 1000 wide, slot
    // 0 starts at 888 and slot 1 at 768.
    return { width - toolWidth - toolStep * slot, box.getBottom() + 1, toolWidth, toolHeight };
}

int barAt (float x, int width, int bars)
{
    bars = std::max (bars, 1);
    const double inside = std::max (width - 2 * rulerMargin, 0);
    if (inside <= 0.0)
        return 0;
    // A dock 848 wide has 800 inside the margins, so with 8 bars x 224 gives 8 * 200 / 800 = 2,
    // the third bar.
    const double at = (double) bars * (((double) x - rulerMargin) / inside);
    if (!std::isfinite (at))
        return 0;
    // Clamped before the conversion, so a point far outside converts without overflow.
    return std::clamp ((int) std::trunc (std::clamp (at, -1.0, (double) bars)), 0, bars - 1);
}

Region snapPick (int from, int to, int loopBars)
{
    const int picked = std::abs (to - from) + 1;
    // Rounds down: dragging from bar 2 to bar 6, or back, picks 5 bars and keeps 4 from bar 2.
    const int count = picked >= 8 ? 8 : picked >= 4 ? 4 : picked >= 2 ? 2 : 1;
    int first = std::min (from, to);
    if (loopBars < first + count)
        first = loopBars - count;
    return { std::max (first, 0), count < loopBars ? count : 0 };
}

ShownRegion shownRegion (const sv::song::TrackInfo& info, int pickFrom, int pickTo)
{
    const int bars = std::max (info.loopBars, 1);
    // The running drag is not snapped, so 2 to 6 shows 5 bars here although snapPick would store
    // 4.
    if (pickFrom >= 0)
        return { std::min (pickFrom, pickTo), std::abs (pickFrom - pickTo) + 1, bars };
    return { info.regionStart, info.regionBars < 1 ? bars : info.regionBars, bars };
}

juce::String rulerStatus (bool loopView, const ShownRegion& r)
{
    if (!loopView)
        return "THE WHOLE TRACK" + separator + "PICKING A PART WORKS ON SAMPLE LOOPS";
    if (r.count < r.bars)
        return "PLAYING BARS " + juce::String (r.start + 1) + "-" + juce::String (r.start + r.count) + " OF " + juce::String (r.bars) +
               separator + "DOUBLE-CLICK FOR ALL OF IT";
    return "PLAYING ALL " + juce::String (r.bars) + " BARS" + separator + "DRAG ACROSS THE BARS TO PLAY JUST A PART";
}

juce::String pitchText (int semitones)
{
    return (semitones > 0 ? "+" : "") + juce::String (semitones) + " st";
}

juce::String titleText (const juce::String& name)
{
    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

juce::String placeText (int track, int trackCount, const juce::String& source)
{
    return juce::String (track + 1) + " / " + juce::String (trackCount) + "   " + sv::song::niceSource (source).toUpperCase();
}

juce::Rectangle<int> titleBounds (int width, int height, int rightButtonX)
{
    const int right = std::min (rightButtonX - 14, std::max (width, titleLeft));
    return { std::min (right, titleLeft), 0, std::max (right - titleLeft, 0), std::min (height, titleHeight) };
}

Controls controlsFor (const sv::song::TrackInfo* info, bool drumTrack, bool notesShown)
{
    Controls c;
    c.drumGrid = drumTrack;
    c.noteGrid = notesShown && !drumTrack;
    c.pads = drumTrack;
    // The grids are set before this return, so a null info can still show the note grid, while a
    // drum track gets none of the controls below.
    if (info == nullptr || drumTrack)
        return c;
    const auto lower = info->name.toLowerCase();
    c.slice = lower.contains ("drum") || lower.contains ("perc");
    c.chain = info->vocal;
    c.chop = info->name == "vocal chops";
    c.tune = info->tuned;
    c.chainSlot = c.chop || c.tune ? 1 : 0;
    return c;
}

int remixWidth (int width, const std::vector<int>& shownButtonLefts)
{
    int w = width;
    for (int left : shownButtonLefts)
        w = std::min (w, left - 12);
    return std::max (w, 0);
}
} // namespace sv::ui::trackdock
