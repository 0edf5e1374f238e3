#pragma once

// The studio's model and geometry as pure functions: the rows with their fold groups, the shown window
// of rows, the maps between x, bars and ticks, the mixer columns of a row, the values the mixer and the
// FEEL sliders write, and where the fixed controls and the master row sit. View width W, height Ht.

#include "song/model/Song.h"
#include "ui/pages/common/ArrView.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <set>
#include <vector>

namespace sv::ui::studio
{
inline constexpr int ticksPerBar = 1024;
inline constexpr int rowsTop = 30;        // the rows start under the ruler
inline constexpr float laneLeft = 310.0f; // lanes span laneLeft .. W - laneRightMargin
inline constexpr float laneRightMargin = 14.0f;
inline constexpr int hiddenRowY = -10000; // the box of a track without a row: nothing hits it

/** One displayed row: a track, or a fold group's header (track -1). */
struct Row
{
    int track = -1;
    juce::String group;

    bool operator== (const Row&) const = default;
};

enum class Col
{
    none = 0,
    mute = 1,
    solo = 2,
    lockOrArm = 3,
    volume = 4,
    pan = 5
};

struct Rows
{
    std::vector<Row> rows;       // display order
    std::vector<int> rowOfTrack; // per track its row, -1 for none (a folded group's member)
    std::vector<bool> grouped;   // per track: it belongs to a fold group
};

/** The rows of tracks with these groups (empty: none): a group's header stands where its first member
    would, its members (in track order, even later ones) under it; a folded group shows its header only. */
Rows buildRows (const std::vector<juce::String>& groups, const std::set<juce::String>& folded);

//==================================================================================================
// The shown window of rows.

/** Rows that fit: max(1, int((Ht - 90) / laneHeight)). */
int shownRows (int viewHeight, int laneHeight);
/** The largest first row: the rows and the add row under them fill the window. */
int lastFirstRow (int rowCount, int shown);
/** The row of track: rowOfTrack's entry, -1 for a negative index, the add row (rowCount) past the end. */
int rowOf (int track, const std::vector<int>& rowOfTrack, int rowCount);
bool rowShown (int row, int firstRow, int shown);
/** Row's box (x 10, W - 20 wide, laneHeight - 2 high); y hiddenRowY for a negative row. */
juce::Rectangle<float> rowBox (int row, int firstRow, int laneHeight, int viewWidth);

//==================================================================================================
// Lanes: x to bars and ticks.

/** The song's length in bars, at least 1 (1 without sections). */
int songLength (const std::vector<sv::song::Section>& sections);
float laneWidth (int viewWidth);
/** Bars across the lanes: the window's (whole song when it shows 0 or more than the song). */
double shownBarsOf (const ArrView* window, int songBars);
double barAtX (float x, int viewWidth, int songBars, const ArrView* window);
/** The snap grid in ticks: the first of 1, 2 ... 512 at least 9 px wide, else a bar. */
int gridTicks (int viewWidth, int songBars, const ArrView* window);
/** The tick at x (half away from zero), on the grid when snapped; never negative. */
int tickAtX (float x, bool snap, int viewWidth, int songBars, const ArrView* window);
/** The section under x, -1 for none. */
int sectionAt (float x, int viewWidth, const std::vector<sv::song::Section>& sections, const ArrView* window);

//==================================================================================================
// A row's mixer and the FEEL row.

/** The column under p in a row whose box starts at rowTop; grouped rows are indented 10 px. */
Col colAt (juce::Point<float> p, float rowTop, int laneHeight, bool grouped);
/** The volume in dB for a drag at x: -30 left of 240, up to +6 at 294 and beyond. */
float volumeAtX (float x);
/** The pan for a drag at x: -1 at 194 and left of it, +1 at 216 and right of it. */
float panAtX (float x);
/** The value FEEL slider feel (0 pump, 1 bright, 2 sparse, 3 punch) takes at x; bright is -1..1 and
    snaps to 0 within 0.04 of its middle. None when the view is too narrow for the sliders (m <= 80). */
std::optional<float> feelAtX (int feel, float x, int viewWidth);

//==================================================================================================
// The fixed controls.

struct Controls
{
    juce::Rectangle<float> snap, zoomOut, zoomIn, fit; // the last three empty without a bar window
    juce::Rectangle<float> laneHeights[3];             // 24, 42, 64
    juce::Rectangle<float> ruler, loopStrip, scrollBar, master;
    juce::Rectangle<float> feel[4];
    juce::Rectangle<float> autoMix;
};

Controls controlsFor (int viewWidth, int viewHeight, int laneHeight, bool barWindow);
/** The master row under the shown rows. */
juce::Rectangle<float> masterRow (int viewWidth, int viewHeight, int laneHeight);
/** The add and rewrite buttons of the row after the last (row, firstRow as the view has them). */
juce::Rectangle<float> addButton (int row, int firstRow, int laneHeight);
juce::Rectangle<float> rewriteButton (int row, int firstRow, int laneHeight);

/** A name the studio plays as audio: it begins "vocal (" or "layer (" (case-sensitive). */
bool isAudioName (const juce::String& name);
} // namespace sv::ui::studio
