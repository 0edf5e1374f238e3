#pragma once

// The track editor dock's header and bar ruler as pure functions: which controls a track shows and
// where the panel buttons sit, the ruler's box and the bar under a point, how a dragged pick snaps to
// the loop's bars, and the texts of the header, the status line and the pitch. Any thread.

#include "song/model/TrackInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ui::trackdock
{
inline constexpr int rulerMargin = 24;     // the waveform's inset left and right in the ruler box
inline constexpr int rulerLabelSpace = 40; // above the waveform: the bar labels
inline constexpr int envelopeSize = 900;   // peaks per file
inline constexpr double loopSeconds = 120.0, stemSeconds = 600.0;
inline constexpr size_t waveCacheLimit = 24; // more than this many envelopes and the cache starts again

/** The ruler box of a dock width by height: the band under the header. */
juce::Rectangle<int> rulerBox (int width, int height);

/** The waveform's area inside the ruler box: x0 and width across, y0 and height down. */
struct RulerInner
{
    float x0 = 0.0f, width = 0.0f, y0 = 0.0f, height = 0.0f;
};
RulerInner rulerInner (juce::Rectangle<int> box);

/** The panel button in slot 0 (rightmost) or 1 (left of it), just under the ruler box. */
juce::Rectangle<int> toolSlot (int width, int height, int slot);

/** The bar of a loop of bars under x in a dock width wide, clamped to the loop; 0 for a dock with no
    room inside its margins and for a point that maps to no finite bar. */
int barAt (float x, int width, int bars);

/** What a drag from bar from to bar to stores on a loop of loopBars: 8, 4, 2 or 1 bars from the first
    one, moved left to end at the loop's last bar (never before bar 0); a count that covers the whole
    loop is stored as 0. */
struct Region
{
    int first = 0, count = 0;
    bool operator== (const Region&) const = default;
};
Region snapPick (int from, int to, int loopBars);

/** The bars the ruler shows: the drag's while one runs (from at least 0), else the track's stored
    region (count 0: all of the loop's bars). */
struct ShownRegion
{
    int start = 0, count = 1, bars = 1;
    bool operator== (const ShownRegion&) const = default;
};
ShownRegion shownRegion (const sv::song::TrackInfo& info, int pickFrom, int pickTo);

/** The line under the waveform: the bars that play on a loop, or that picking needs a loop. */
juce::String rulerStatus (bool loopView, const ShownRegion& region);

/** "+3 st", "0 st", "-2 st". */
juce::String pitchText (int semitones);

/** The track's name with its first character upper-cased. */
juce::String titleText (const juce::String& name);

/** Its place among the tracks and its source: "2 / 6   SPLICE: GUITAR LOOP · C MINOR". */
juce::String placeText (int track, int trackCount, const juce::String& source);

/** The title's box: from x 54 to 14 px before rightButtonX, the leftmost header button placed from
    the right edge, no higher than 30. */
juce::Rectangle<int> titleBounds (int width, int height, int rightButtonX);

/** What the dock shows for a track (info null: no such track), and the vocal chain button's slot. */
struct Controls
{
    bool drumGrid = false, noteGrid = false, slice = false, chain = false, chop = false, tune = false, pads = false;
    int chainSlot = 0;
    bool operator== (const Controls&) const = default;
};
Controls controlsFor (const sv::song::TrackInfo* info, bool drumTrack, bool notesShown);

/** The remix line's width: the dock's, cut to 12 px before the leftmost of the shown panel buttons'
    left edges; never below 0. */
int remixWidth (int width, const std::vector<int>& shownButtonLefts);
} // namespace sv::ui::trackdock
