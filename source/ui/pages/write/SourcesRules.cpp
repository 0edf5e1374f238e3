/*
 * Works out where the panel's parts lie, which rows a tab and search let through, and what a click
 * or wheel turn means, without keeping any state. Searching exists in two forms that follow the
 * same steps: shown and matchIn read the rows directly, while shownRows and matchedName read the
 * lower-cased copy made by searchIndex. That copy is matched to rows by position, so it has to be
 * made again when the rows' names or order change. The rectangles from geometry and tabRects are
 * what click tests against.
 */
#include "ui/pages/write/SourcesRules.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sv::ui::sources
{
// A panel of 1000 x 800 gives h 600, x0 140, y0 100 and fit 386 / 34 = 11. At height 200, h is 160
// and the list's height is negative, so fit is held at 0.
Geometry geometry (int width, int height)
{
    Geometry g;
    g.h = std::min (height - 40, 600);
    g.x0 = (width - 720) / 2;
    g.y0 = (height - g.h) / 2;
    g.fit = std::max (0, (g.h - 214) / rowPitch);
    return g;
}

// Positions build on one another: texts 30 and 50 wide give tabs from x0 + 28 to x0 + 86 and from
// x0 + 94 to x0 + 172.
std::array<juce::Rectangle<float>, tabCount> tabRects (const Geometry& g, const std::array<float, tabCount>& textWidths)
{
    std::array<juce::Rectangle<float>, tabCount> tabs;
    float x = (float) g.x0 + 28.0f;
    for (int i = 0; i < tabCount; ++i)
    {
        tabs[(size_t) i] = { x, (float) g.y0 + 156.0f, textWidths[(size_t) i] + 28.0f, 30.0f };
        x = tabs[(size_t) i].getRight() + 8.0f;
    }
    return tabs;
}

juce::String matchIn (const PackRow& row, const juce::String& search)
{
    const auto text = search.trim();
    // The pack name is tried first, so a row found by its own name reports no sample. As the text
    // isn't empty here, an empty sample name can't match, and an empty result means no sample.
    if (text.isEmpty() || row.pack.containsIgnoreCase (text))
        return {};
    for (const auto& name : row.names)
        if (name.containsIgnoreCase (text))
            return name;
    return {};
}

std::vector<PackRow> shown (const std::vector<PackRow>& rows, int tab, const juce::String& search)
{
    const auto text = search.trim();
    std::vector<PackRow> out;
    for (const auto& row : rows)
    {
        if (tab != 0 && tab != row.kind + 1)
            continue;
        if (text.isNotEmpty() && !row.pack.containsIgnoreCase (text) && matchIn (row, text).isEmpty())
            continue;
        out.push_back (row);
    }
    return out;
}

namespace
{
    // Names and needle both pass through here, so they are compared as the same lower-cased UTF-8
    // bytes.
    std::string lowered (const juce::String& text)
    {
        return text.toLowerCase().toStdString();
    }

    /** The search as the index holds text: lower-cased, trimmed; empty when there is nothing to find. */
    std::string loweredSearch (const juce::String& search)
    {
        return lowered (search.trim());
    }

    /** The position among the row's names of the first that holds needle, or -1. A needle without a line
        break can't match across two names, and no name holds one. */
    int nameHolding (const std::string& names, const std::string& needle)
    {
        // A needle with a line break could match the end of one name joined to the start of the
        // next.
        if (needle.find ('\n') != std::string::npos)
            return -1;
        const auto at = names.find (needle);
        if (at == std::string::npos)
            return -1;
        // The line breaks before the match count the names already passed: in "kick\nsnare\nhat\n"
        // the needle "nar" is found at 6, after one break, so the answer is 1.
        return (int) std::count (names.begin(), names.begin() + (std::ptrdiff_t) at, '\n');
    }
} // namespace

// Each row adds one entry to both lists, an empty string when it has no samples, so that entry i
// belongs to rows[i].
SearchIndex searchIndex (const std::vector<PackRow>& rows)
{
    SearchIndex index;
    index.packs.reserve (rows.size());
    index.names.reserve (rows.size());
    for (const auto& row : rows)
    {
        index.packs.push_back (lowered (row.pack));
        std::string names;
        for (const auto& name : row.names)
            names += lowered (name) + '\n';
        index.names.push_back (std::move (names));
    }
    return index;
}

std::vector<int> shownRows (const std::vector<PackRow>& rows, const SearchIndex& index, int tab, const juce::String& search)
{
    const auto needle = loweredSearch (search);
    std::vector<int> out;
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        if (tab != 0 && tab != rows[(size_t) i].kind + 1)
            continue;
        // The pack name is tested first, which spares the longer scan of the sample names when it
        // matches.
        if (!needle.empty() && index.packs[(size_t) i].find (needle) == std::string::npos &&
            nameHolding (index.names[(size_t) i], needle) < 0)
            continue;
        out.push_back (i);
    }
    return out;
}

// row is a position in rows, not in the shown list. An empty search and a matching pack name both
// give -1, as does a search found nowhere.
int matchedName (const SearchIndex& index, int row, const juce::String& search)
{
    const auto needle = loweredSearch (search);
    if (needle.empty() || index.packs[(size_t) row].find (needle) != std::string::npos)
        return -1;
    return nameHolding (index.names[(size_t) row], needle);
}

juce::String emptyText (int tab, const juce::String& search)
{
    const auto text = search.trim();
    if (text.isNotEmpty())
        return "Nothing matches \"" + text + "\" here.";
    if (tab == 2)
        return "No WAVS samples found yet. They're read from Documents > WAVS > Samples (press SCAN after downloading).";
    return "Nothing here yet.";
}

// Tests run from the outside in and the first match wins. Ranges include their left and top edges
// but not their right and bottom ones, so neighbours never share a point.
Click click (const Geometry& g, const std::array<juce::Rectangle<float>, tabCount>& tabs, juce::Point<float> at, int shownCount,
             int firstRow)
{
    const float x = at.x, y = at.y;
    const float x0 = (float) g.x0, y0 = (float) g.y0;
    if (x < x0 || x >= x0 + 720.0f || y < y0 || y >= y0 + (float) g.h)
        return { Click::hide };
    // The area that closes is the whole 60-pixel corner, larger than the drawn mark.
    if (x >= x0 + 660.0f && y < y0 + 60.0f)
        return { Click::hide };
    if (y >= y0 + 156.0f && y < y0 + 186.0f)
    {
        for (int i = 0; i < tabCount; ++i)
        {
            const auto& t = tabs[(size_t) i];
            if (x >= t.getX() && x < t.getRight())
                return { Click::chooseTab, i };
        }
        if (x >= x0 + 606.0f && x < x0 + 692.0f)
            return { Click::allOff };
        if (x >= x0 + 510.0f && x < x0 + 596.0f)
            return { Click::allOn };
    }
    // With firstRow 5, a click at y0 + 240 hits row 6, whose top is 204 + 34 = 238. The 2 pixels
    // between rows belong to neither.
    if (x >= x0 + 28.0f && x < x0 + 692.0f && y > y0 + 200.0f)
        for (int k = 0; k < shownCount; ++k)
        {
            const float top = (float) g.rowTop (k, firstRow);
            if (y >= top && y < top + (float) rowHeight)
                return { Click::flipRow, k };
        }
    return { Click::nothing };
}

Scroll wheel (int firstRow, double carry, float deltaY, bool smooth, int shownCount, int fit)
{
    Scroll s{ firstRow, carry - (double) deltaY * (smooth ? 6.0 : 10.0), false };
    // Truncating towards zero keeps the remainder's sign in both directions: a carry of 2.5 moves
    // 2 and keeps 0.5, one of -2.5 moves -2 and keeps -0.5.
    const int step = (int) std::trunc (s.carry);
    if (step == 0)
        return s;
    s.carry -= step;
    const int wanted = firstRow + step;
    // With 30 rows and 11 fitting, firstRow stops at 19; a list shorter than the page stays at 0.
    // The whole step is spent even at an end, so turning back responds at once.
    s.firstRow = wanted < 0 ? 0 : std::min (wanted, std::max (0, shownCount - fit));
    s.moved = true;
    return s;
}
} // namespace sv::ui::sources
