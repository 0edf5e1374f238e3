/*
 * Turns track groups, view size and scroll position into rows, boxes, bars, ticks and slider
 * values, and keeps no state between calls. buildRows fixes the row order, rowOf finds a track in
 * it, and rowShown and rowBox place that row on screen relative to firstRow. Horizontally, tickAtX
 * and sectionAt both start from barAtX. shownRows decides how many lanes fit, and the master row
 * and scroll bar are laid out from its result.
 */
#include "ui/pages/studio/StudioViewRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::ui::studio
{
// Groups {"", "A", "", "A"} unfolded give the rows track 0, header A, track 1, track 3, track 2,
// so rowOfTrack is {0, 2, 4, 3}. With A folded it is {0, -1, 2, -1}, while grouped stays true for
// tracks 1 and 3.
Rows buildRows (const std::vector<juce::String>& groups, const std::set<juce::String>& folded)
{
    const int n = (int) groups.size();
    Rows out;
    out.rowOfTrack.assign ((size_t) n, -1);
    out.grouped.assign ((size_t) n, false);
    std::set<juce::String> placed;
    for (int i = 0; i < n; ++i)
    {
        const auto& group = groups[(size_t) i];
        if (group.isEmpty())
        {
            out.rowOfTrack[(size_t) i] = (int) out.rows.size();
            out.rows.push_back ({ i, {} });
            continue;
        }
        if (!placed.insert (group).second)
            continue; // already gathered under its header
        out.rows.push_back ({ -1, group });
        const bool isFolded = folded.count (group) > 0;
        // Starting at i misses no member, because i is the group's first track.
        for (int j = i; j < n; ++j)
        {
            if (groups[(size_t) j] != group)
                continue;
            out.grouped[(size_t) j] = true;
            if (!isFolded)
            {
                out.rowOfTrack[(size_t) j] = (int) out.rows.size();
                out.rows.push_back ({ j, group });
            }
        }
    }
    return out;
}

int shownRows (int viewHeight, int laneHeight)
{
    // The 90 px are kept free of lanes: height 600 with 42 px lanes gives 510 / 42 = 12 rows. The
    // inner max prevents a division by zero.
    return std::max (1, (int) ((viewHeight - 90) / std::max (laneHeight, 1)));
}

int lastFirstRow (int rowCount, int shown)
{
    // The extra 1 is the add row: 20 rows with 12 shown stop at first row 9, which shows rows 9 to
    // 19 and the add row at 20.
    return std::max (0, rowCount + 1 - shown);
}

int rowOf (int track, const std::vector<int>& rowOfTrack, int rowCount)
{
    if (track < 0)
        return -1;
    if (track >= (int) rowOfTrack.size())
        return rowCount;
    return rowOfTrack[(size_t) track];
}

bool rowShown (int row, int firstRow, int shown)
{
    return row >= 0 && row >= firstRow && row < firstRow + shown;
}

juce::Rectangle<float> rowBox (int row, int firstRow, int laneHeight, int viewWidth)
{
    // Rows scrolled out of the window still get real coordinates, so callers need rowShown before
    // they hit-test a box.
    const float y = row < 0 ? (float) hiddenRowY : (float) (rowsTop + (row - firstRow) * laneHeight);
    return { 10.0f, y, (float) (viewWidth - 20), (float) (laneHeight - 2) };
}

int songLength (const std::vector<sv::song::Section>& sections)
{
    return std::max (1, sv::song::songBars (sections));
}

float laneWidth (int viewWidth)
{
    // The floor of 1 keeps barAtX and gridTicks from dividing by zero or a negative width in a
    // narrow view.
    return std::max (1.0f, (float) viewWidth - laneLeft - laneRightMargin);
}

double shownBarsOf (const ArrView* window, int songBars)
{
    const int n = std::max (songBars, 1);
    return window != nullptr ? window->shownBars (n) : (double) n;
}

double barAtX (float x, int viewWidth, int songBars, const ArrView* window)
{
    const int n = std::max (songBars, 1);
    if (window == nullptr)
        return n * (double) (x - laneLeft) / (double) laneWidth (viewWidth); // in double: a section's first bar stays on its edge
    return window->barAt (x, laneLeft, laneWidth (viewWidth), n);
}

int gridTicks (int viewWidth, int songBars, const ArrView* window)
{
    // A 1324 px view has 1000 px of lanes; 10 bars give about 0.098 px per tick, so 64 ticks are
    // too narrow and 128 (12.5 px) is chosen. Each possible step divides 1024, so bar lines stay
    // on the grid.
    const double pixelsPerTick = laneWidth (viewWidth) / (shownBarsOf (window, songBars) * ticksPerBar);
    for (int g = 1; g <= 512; g *= 2)
        if (g * pixelsPerTick >= 9.0)
            return g;
    return ticksPerBar;
}

int tickAtX (float x, bool snap, int viewWidth, int songBars, const ArrView* window)
{
    // In that same view x 440 is bar 1.3, or tick 1331.2: unsnapped it becomes 1331, on the 128
    // grid 1280.
    double t = barAtX (x, viewWidth, songBars, window) * ticksPerBar;
    if (snap)
    {
        const double g = gridTicks (viewWidth, songBars, window);
        t = g * std::round (t / g);
    }
    else
    {
        t = std::round (t);
    }
    // Written as a negated test so that NaN also ends up as 0. The min below must come before the
    // cast, since converting an out-of-range double to int is undefined.
    if (!(t > 0.0))
        return 0;
    return (int) std::min (t, (double) std::numeric_limits<int>::max());
}

int sectionAt (float x, int viewWidth, const std::vector<sv::song::Section>& sections, const ArrView* window)
{
    const double bar = barAtX (x, viewWidth, songLength (sections), window);
    // The end bar is exclusive, so a boundary belongs to the section that starts there.
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].startBar <= bar && bar < (double) sections[i].startBar + sections[i].bars)
            return (int) i;
    return -1;
}

Col colAt (juce::Point<float> p, float rowTop, int laneHeight, bool grouped)
{
    // The middle of the row box, which is 2 px shorter than the lane. Only the three buttons shift
    // by d; volume and pan keep their x in grouped rows.
    const float c = rowTop + (float) (laneHeight - 2) / 2.0f;
    const float d = grouped ? 10.0f : 0.0f;
    const struct
    {
        Col col;
        float left, right, halfHeight;
    } columns[] = {
        { Col::mute, 14 + d, 36 + d, 13 }, { Col::solo, 35 + d, 57 + d, 13 }, { Col::lockOrArm, 56 + d, 78 + d, 13 },
        { Col::volume, 238, 296, 8 },      { Col::pan, 192, 218, 15 },
    };
    // The button ranges overlap by 1 px and the first match wins: ungrouped, x 35 is mute, not
    // solo.
    for (const auto& column : columns)
        if (p.x >= column.left && p.x < column.right && p.y >= c - column.halfHeight && p.y < c + column.halfHeight)
            return column.col;
    return Col::none;
}

float volumeAtX (float x)
{
    // The 54 px of travel cover 36 dB, so x 285 gives 45 / 54 * 36 - 30 = 0 dB.
    const float u = (x - 240.0f) / 54.0f;
    return u < 0.0f ? -30.0f : std::min (u, 1.0f) * 36.0f - 30.0f;
}

float panAtX (float x)
{
    return std::clamp ((x - 194.0f) / 22.0f, 0.0f, 1.0f) * 2.0f - 1.0f;
}

std::optional<float> feelAtX (int feel, float x, int viewWidth)
{
    const float m = (float) (viewWidth - 270) / 4.0f;
    if (m <= 80.0f || feel < 0 || feel > 3)
        return std::nullopt;
    // At width 1270 m is 250, so slider 1 travels from x 432 over 170 px and its middle is x 517.
    const float v = std::clamp ((x - ((float) feel * m + 182.0f)) / (m - 80.0f), 0.0f, 1.0f);
    if (feel != 1)
        return v;
    return std::abs (v - 0.5f) < 0.04f ? 0.0f : 2.0f * v - 1.0f;
}

juce::Rectangle<float> masterRow (int viewWidth, int viewHeight, int laneHeight)
{
    const int bottom = shownRows (viewHeight, laneHeight) * laneHeight + rowsTop;
    // When at least one lane really fits, 28 px or more remain and the height is 26. Only when
    // shownRows is forced up to 1 can the row shrink and move up over the lane: height 120 with 72
    // px lanes gives height 16 at y 72 instead of 102.
    const int h = std::clamp (viewHeight - 32 - bottom, 16, 26);
    const int top = std::min (viewHeight - 32 - h, bottom);
    return { 10.0f, (float) top, (float) (viewWidth - 20), (float) h };
}

Controls controlsFor (int viewWidth, int viewHeight, int laneHeight, bool barWindow)
{
    const float w = (float) viewWidth, ht = (float) viewHeight;
    const auto span = [] (float left, float right, float top, float bottom)
    { return juce::Rectangle<float> (left, top, right - left, bottom - top); };
    Controls c;
    c.snap = span (w - 192, w - 110, 3, 25);
    if (barWindow)
    {
        c.zoomOut = span (w - 106, w - 82, 3, 25);
        c.zoomIn = span (w - 84, w - 60, 3, 25);
        c.fit = span (w - 56, w - 12, 3, 25);
    }
    for (int i = 0; i < 3; ++i)
        c.laneHeights[i] = span (227.0f + 22.0f * (float) i, 249.0f + 22.0f * (float) i, 4, 24);
    c.ruler = span (laneLeft, w - laneRightMargin + 1, 0, 28); // both ends inclusive
    c.loopStrip = c.ruler.withHeight (9);
    c.scrollBar = span (w - 11, w + 2, (float) rowsTop, (float) (rowsTop + shownRows (viewHeight, laneHeight) * laneHeight - 2));
    c.master = masterRow (viewWidth, viewHeight, laneHeight);
    const float m = (w - 270.0f) / 4.0f;
    // Each box reaches 4 px past both ends of the travel in feelAtX, so the extreme values are
    // easy to grab.
    for (int k = 0; k < 4; ++k)
        c.feel[k] = span ((float) k * m + 178, (float) k * m + 178 + std::max (0.0f, m - 72), ht - 27, ht - 4);
    c.autoMix = span (w - 140, w - 14, ht - 26, ht - 6);
    return c;
}

juce::Rectangle<float> addButton (int row, int firstRow, int laneHeight)
{
    const float top = (float) (rowsTop + (row - firstRow) * laneHeight);
    // Low lanes shrink the button: a 22 px lane gives 18 px.
    return { 12.0f, top + 1.0f, 118.0f, (float) std::min (laneHeight - 4, 24) };
}

juce::Rectangle<float> rewriteButton (int row, int firstRow, int laneHeight)
{
    return addButton (row, firstRow, laneHeight).withX (138.0f).withWidth (164.0f);
}

bool isAudioName (const juce::String& name)
{
    return name.startsWith ("vocal (") || name.startsWith ("layer (");
}
} // namespace sv::ui::studio
