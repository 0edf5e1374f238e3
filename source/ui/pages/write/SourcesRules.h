#pragma once

// The sample-sources panel's rules: its geometry, which rows show for a tab and a search, the click
// and wheel decisions and the empty list's sentence. Pure functions of their arguments.

#include "song/library/PackSources.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>
#include <vector>

namespace sv::ui::sources
{
using PackRow = sv::song::library::PackRow;

/** 0 ALL, 1 SPLICE, 2 WAVS, 3 FOLDERS: a row of kind k shows on tab k + 1. */
inline constexpr int tabCount = 4;
inline constexpr const char* tabNames[tabCount] = { "ALL", "SPLICE", "WAVS", "FOLDERS" };
inline constexpr int rowHeight = 32, rowPitch = 34;

/** The box centred in the panel's w x h and the places inside it. */
struct Geometry
{
    int x0 = 0, y0 = 0, h = 0; // the box is (x0, y0, 720, h)
    int fit = 0;               // rows that fit in the list

    juce::Rectangle<int> box() const { return { x0, y0, 720, h }; }
    juce::Rectangle<int> list() const { return { x0, y0 + 200, 720, h - 214 }; }
    juce::Rectangle<int> search() const { return { x0 + 28, y0 + 112, 664, 34 }; }
    /** The top of shown row k with firstRow at the top of the list. */
    int rowTop (int k, int firstRow) const { return y0 + 204 + (k - firstRow) * rowPitch; }
};
Geometry geometry (int width, int height);

/** The tabs' rectangles from their texts' widths in the tab font: each text width + 28, the first
    at x0 + 28, the next 8 after the last's right edge. */
std::array<juce::Rectangle<float>, tabCount> tabRects (const Geometry& g, const std::array<float, tabCount>& textWidths);

/** The reason row matched through its samples: empty when the trimmed search is empty or the pack
    name holds it (ignoring case); else the first sample name holding it, or empty. */
juce::String matchIn (const PackRow& row, const juce::String& search);

/** The rows of rows shown on tab for search, in their order. */
std::vector<PackRow> shown (const std::vector<PackRow>& rows, int tab, const juce::String& search);

/** The rows' pack and sample names lower-cased once, so a search over thousands of rows is a plain
    byte search: each row's sample names are kept in one string, each name followed by a line break. */
struct SearchIndex
{
    std::vector<std::string> packs, names;
};
SearchIndex searchIndex (const std::vector<PackRow>& rows);

/** What shown picks, as indices into rows, through index (made from the same rows). */
std::vector<int> shownRows (const std::vector<PackRow>& rows, const SearchIndex& index, int tab, const juce::String& search);

/** matchIn through index: the position in rows[row].names of the name the row matched through, or -1. */
int matchedName (const SearchIndex& index, int row, const juce::String& search);

/** The list's sentence when nothing shows. */
juce::String emptyText (int tab, const juce::String& search);

/** What a mouse release does, in the panel's order: outside the box or on the close square hides,
    then a tab, ALL OFF, ALL ON, then the first shown row hit (index into the shown rows). */
struct Click
{
    enum What
    {
        hide,
        chooseTab,
        allOff,
        allOn,
        flipRow,
        nothing
    } what = nothing;
    int index = -1; // the tab or the shown row
};
Click click (const Geometry& g, const std::array<juce::Rectangle<float>, tabCount>& tabs, juce::Point<float> at, int shownCount,
             int firstRow);

/** The wheel: carry -= deltaY x (6 smooth, 10 else); whole rows move firstRow, never past the last
    full page. */
struct Scroll
{
    int firstRow = 0;
    double carry = 0.0;
    bool moved = false;
};
Scroll wheel (int firstRow, double carry, float deltaY, bool smooth, int shownCount, int fit);
} // namespace sv::ui::sources
