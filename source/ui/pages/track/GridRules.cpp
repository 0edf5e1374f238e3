/*
 * Does the arithmetic behind a scrolling bar grid: which beats a view shows, which of them a loop
 * covers, and how blocks of notes are cleared and copied. The functions keep no state of their
 * own; callers pass in the notes, sections, view and undo list and store what comes back.
 * loopRange and sectionRange produce beat ranges, and startsIn decides which notes belong to one.
 * loopHits, clearRange and copyAcross all use that test, so they agree about notes lying right at
 * an edge.
 */
#include "ui/pages/track/GridRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::grid
{
namespace
{
    constexpr double beatsPerBar = 4.0;
    constexpr int maxLoopBeats = 32;       // a loop taken from the view covers at most 8 bars
    constexpr double drumTailGap = 0.0001; // a drum hit pushed late still sounds before the loop wraps
} // namespace

double songBeats (int bars)
{
    return std::max (1, bars) * beatsPerBar;
}

Range loopRange (double pickStart, double pickEnd, View view, double song)
{
    if (pickStart >= 0.0 && pickStart < pickEnd)
        return { pickStart, pickEnd };
    // A bar counts as in view when at most one beat of its start is cut off.
    const double a = std::ceil (view.start / beatsPerBar - 0.25) * beatsPerBar;
    // Same rounding as for a, so the range is whole bars. Before the caps, a view from 5 to 21.5
    // gives 4 to 24, while one ending at 21 gives 20: a last bar showing only one beat is left
    // out.
    double b = std::ceil ((view.start + view.beats) / beatsPerBar - 0.25) * beatsPerBar;
    b = std::min ({ b, a + maxLoopBeats, song });
    if (a >= b)
        b = a + beatsPerBar;
    return { a, b };
}

bool startsIn (double start, Range range)
{
    // Shifting both edges by the same slack means two adjoining ranges never share or lose a note:
    // a start of 3.9999995 belongs to the range from 4, not to the one ending there.
    return start >= range.a - startSlack && start < range.b - startSlack;
}

View clampView (View view, double song)
{
    // Keeps the upper bound from falling below the lower, which std::clamp requires. The length is
    // settled before the start, because the latest allowed start depends on it.
    const double longest = std::max (minViewBeats, song);
    if (!std::isfinite (view.beats))
        view.beats = longest;
    if (!std::isfinite (view.start))
        view.start = 0.0;
    view.beats = std::clamp (view.beats, minViewBeats, longest);
    view.start = std::clamp (view.start, 0.0, std::max (0.0, song - view.beats));
    return view;
}

View zoomAbout (View view, double factor, double u, double song)
{
    if (!std::isfinite (factor) || factor <= 0.0 || !std::isfinite (u) || view.beats <= 0.0)
        return clampView (view, song);
    // The new length is limited before the start is derived from it, so the view does not drift at
    // the zoom limits. Halving a view of 0 to 16 about beat 8 gives n = 8 and a start of 8 - 8 * 8
    // / 16 = 4.
    const double n = std::clamp (view.beats * factor, minViewBeats, std::max (minViewBeats, song));
    return clampView ({ u - (u - view.start) * n / view.beats, n }, song);
}

double beatAt (float x, int left, int gridWidth, View view)
{
    if (gridWidth <= 0)
        return view.start;
    return view.start + (double) (x - (float) left) / gridWidth * view.beats;
}

float xOf (double beat, int left, int gridWidth, View view)
{
    if (view.beats <= 0.0)
        return (float) left;
    return (float) (left + (beat - view.start) / view.beats * std::max (0, gridWidth));
}

std::vector<LiveDrums::Hit> loopHits (const Notes& notes, Range range, bool drums)
{
    std::vector<LiveDrums::Hit> hits;
    hits.reserve (notes.size());
    for (const auto& n : notes)
    {
        if (!startsIn (n.start, range))
            continue;
        // Starts stay in song beats, not relative to the range. The clamp also lifts a hit that
        // got in through the slack up to range.a.
        if (drums)
            hits.push_back ({ std::clamp (n.start, range.a, std::max (range.a, range.b - drumTailGap)), n.pitch, n.velocity, 0.0 });
        else
            hits.push_back ({ n.start, n.pitch, n.velocity, std::min (n.length, range.b - n.start) });
    }
    return hits;
}

void clearRange (Notes& notes, Range range)
{
    std::erase_if (notes, [range] (const sv::song::Note& n) { return startsIn (n.start, range); });
}

juce::String sectionKind (const juce::String& name)
{
    int end = name.length();
    while (end > 0 && (juce::CharacterFunctions::isDigit (name[end - 1]) || name[end - 1] == ' '))
        --end;
    return name.substring (0, end);
}

int sectionAtBar (const Sections& sections, int bar)
{
    for (int i = (int) sections.size(); --i >= 0;)
        if (bar >= sections[(size_t) i].startBar && bar < sections[(size_t) i].startBar + sections[(size_t) i].bars)
            return i;
    return -1;
}

int sectionAtBeat (const Sections& sections, double beat)
{
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto r = sectionRange (sections[i]);
        if (beat >= r.a && beat < r.b)
            return (int) i;
    }
    return -1;
}

Range sectionRange (const sv::song::Section& section)
{
    return { section.startBar * beatsPerBar, (section.startBar + section.bars) * beatsPerBar };
}

bool copyAcross (Notes& notes, const Sections& sections, Range range, bool everyKind, bool cutLengths)
{
    const int blockBars = std::max (1, (int) std::lround ((range.b - range.a) / beatsPerBar));
    const int firstBar = (int) std::floor (range.a / beatsPerBar);
    const int source = sectionAtBar (sections, firstBar);
    if (source < 0)
        return false;

    // The block is rounded to whole bars, and its notes are copied out first because the loop
    // below erases from and appends to the same vector.
    const Range from{ range.a, range.a + blockBars * beatsPerBar };
    Notes copied;
    for (const auto& n : notes)
        if (startsIn (n.start, from))
            copied.push_back (n);

    const auto kind = sectionKind (juce::String (sections[(size_t) source].name));
    // Keeps copies aligned with the source block. A two-bar block at bar 3 of a section covering
    // bars 0 to 7 has phase 1, so it lands on bars 1, 5 and 7, the last cut to one bar, and bar 0
    // stays as it was.
    const int phase = (firstBar - sections[(size_t) source].startBar) % blockBars;
    for (size_t t = 0; t < sections.size(); ++t)
    {
        if ((int) t != source && !(everyKind && sectionKind (juce::String (sections[t].name)) == kind))
            continue;
        const int first = sections[t].startBar, end = first + sections[t].bars;
        for (int bar = first + phase; bar < end; bar += blockBars)
        {
            if (bar == firstBar)
                continue; // the source block itself
            const double blockStart = bar * beatsPerBar, blockEnd = std::min (end * beatsPerBar, blockStart + blockBars * beatsPerBar);
            clearRange (notes, { blockStart, blockEnd });
            for (auto n : copied)
            {
                n.start = n.start - range.a + blockStart;
                // A block shortened by the section's end has no room for the later notes; without
                // this they would spill into whatever follows.
                if (n.start >= blockEnd - startSlack)
                    continue;
                if (cutLengths)
                    n.length = std::min (n.length, blockEnd - n.start);
                notes.push_back (n);
            }
        }
    }
    return true;
}

void pushUndo (std::vector<Notes>& undo, const Notes& notes)
{
    undo.push_back (notes);
    if ((int) undo.size() > maxUndo)
        undo.erase (undo.begin());
}

bool popUndo (std::vector<Notes>& undo, Notes& notes)
{
    if (undo.empty())
        return false;
    notes = std::move (undo.back());
    undo.pop_back();
    return true;
}

Range pickSection (Range pick, const sv::song::Section& section)
{
    const auto r = sectionRange (section);
    // A second press on the picked section drops the pick. Exact comparison works since both sides
    // come from whole bar numbers times four.
    if (pick.a == r.a && pick.b == r.b)
        return { -1.0, -1.0 };
    return r;
}

double barStartAt (double beat, double song)
{
    if (!std::isfinite (beat))
        beat = 0.0;
    // Stopping just short of the end puts the end itself in the last bar: in a song of 16 beats,
    // beat 16 becomes 15.999 and gives 12.
    const double held = std::clamp (beat, 0.0, std::max (0.0, song - 0.001));
    return std::floor (held / beatsPerBar) * beatsPerBar;
}

int nextStepsPerBeat (int stepsPerBeat, bool drums)
{
    switch (stepsPerBeat)
    {
        case 4:
            return 8;
        case 8:
            return drums ? 2 : 1;
        case 1:
            return 2;
        default:
            return 4;
    }
}

juce::String gridText (int stepsPerBeat)
{
    return "1/" + juce::String (4 * stepsPerBeat);
}

// The steps keep numbers at least 28 pixels apart for bars down to 3.5 pixels wide: at 10 pixels,
// every fourth bar gives 40.
int barNumberEvery (double barWidth)
{
    if (barWidth >= 28.0)
        return 1;
    if (barWidth >= 14.0)
        return 2;
    if (barWidth >= 7.0)
        return 4;
    return 8;
}

juce::String pickLabel (double pickStart, double pickEnd)
{
    if (!(pickStart >= 0.0 && pickStart < pickEnd))
        return "SONG";
    const int first = (int) std::floor (pickStart / beatsPerBar) + 1;
    const int last = std::max (first, (int) std::ceil (pickEnd / beatsPerBar));
    return first == last ? "BARS " + juce::String (first) : "BARS " + juce::String (first) + "-" + juce::String (last);
}

int elapsedMs (juce::uint32 since, juce::uint32 at)
{
    // Unsigned subtraction wraps, so the result holds when the counter rolls over: from 0xfffffff0
    // to 0x10 is 32.
    return (int) (juce::int32) (at - since);
}

float stepVelocity (float velocity, float step)
{
    return std::clamp (velocity + step, 0.1f, 1.0f);
}
} // namespace sv::ui::grid
