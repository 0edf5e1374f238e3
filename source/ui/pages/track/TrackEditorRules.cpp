/*
 * Turns the dock's size into button and band rectangles, and a grid's or mix's state into yes or
 * no answers. Nothing is remembered between calls: flags and tick times are passed in, and the
 * editor keeps them. For the warm-up, the result of printed() goes into both printSignature() and
 * warmUpDue(), and the caller restarts keyTime when the signature changes.
 */
#include "ui/pages/track/TrackEditorRules.h"

#include "ui/pages/track/GridRules.h"
#include "ui/pages/track/NoteGridRules.h"

#include <cmath>

namespace sv::ui::trackdock
{
namespace
{
    // One header slot of width w taken from the right of row; a short slot keeps the button's size.
    juce::Rectangle<int> fromRight (juce::Rectangle<int>& row, int w, int y)
    {
        // With only 10 px left at x 40, a 40 px button is centred on 45 and spans 25 to 65,
        // overlapping its neighbours rather than shrinking.
        const auto slot = row.removeFromRight (w);
        return { slot.getCentreX() - w / 2, y, w, buttonSize };
    }
} // namespace

Header headerLayout (int width, int height)
{
    // A dock 50 high puts the buttons at 5; from 54 up they stay at 7.
    const int y = height < 54 ? (height - buttonSize) / 2 : 7;
    juce::Rectangle<int> row (0, y, std::max (0, width), buttonSize);
    Header h;
    h.prev = { 0, y, buttonSize, buttonSize };
    row.removeFromLeft (buttonSize);
    h.next = fromRight (row, buttonSize, y);
    row.removeFromRight (12);
    h.solo = fromRight (row, buttonSize, y);
    row.removeFromRight (6);
    h.mute = fromRight (row, buttonSize, y);
    row.removeFromRight (16);
    h.swap = fromRight (row, swapWidth, y);
    // At width 800 the swap button starts at 506, so the pitch-up button lands at 374 and
    // pitch-down at 264.
    row.removeFromRight (8 + 76 + 8); // the empty slot between its gaps
    h.pitchUp = fromRight (row, buttonSize, y);
    row.removeFromRight (70); // the pitch value is painted here
    h.pitchDown = fromRight (row, buttonSize, y);
    return h;
}

juce::Rectangle<int> bandBounds (int width, int height)
{
    // A height of 300 gives a band of 206, while 120 would leave 26 and gets 60.
    return { 0, bandTop, std::max (0, width), std::max (height - bandSpare, minBandHeight) };
}

juce::Rectangle<int> sliceBounds (int width)
{
    return { width - 150, 72, 138, 28 };
}

Editors editorsFor (std::optional<sv::song::PartKind> kind, const sv::song::job::PartView& view)
{
    return { kind == sv::song::PartKind::drums, sv::ui::notes::opensInRoll (view) };
}

bool samePart (int gridTrack, const juce::String& gridTitle, const juce::String& gridPart, int track, const sv::song::job::PartView& view)
{
    return gridTrack == track && gridTitle == view.title && gridPart == view.name;
}

bool commitDue (bool dirty, bool heldByDrag, juce::uint32 lastEdit, juce::uint32 at)
{
    // Strictly more: 350 ms is still too early, 351 is due.
    return dirty && !heldByDrag && sv::ui::grid::elapsedMs (lastEdit, at) > commitAfterMs;
}

bool printed (const PageContext::RackMix& mix)
{
    // Either flag overrules every effect below.
    if (mix.dragDry || mix.fxBypass)
        return false;
    const auto on = [] (float v) { return v > 0.001f; };
    // Tone can be negative, so its size is tested.
    return mix.printFx || mix.chainOn || on (mix.space) || on (mix.echo) || on (mix.warmth) || on (mix.nostalgia) || on (mix.chorus) ||
           std::abs (mix.tone) > 0.01f;
}

juce::String printSignature (const PageContext::RackMix& mix, int track, int seenEdits, bool isPrinted)
{
    juce::String text;
    // Three decimals, so 0.5001 and 0.5004 give the same text and do not restart the wait.
    for (float v : { mix.gain, mix.pan, mix.tone, mix.space, mix.echo, mix.warmth, mix.nostalgia, mix.chorus })
        text << juce::String (v, 3) << ",";
    return text << track << "," << seenEdits << "," << (isPrinted ? "1" : "0");
}

bool warmUpDue (bool isPrinted, bool started, juce::uint32 keyTime, juce::uint32 at, int jobsRunning)
{
    return isPrinted && !started && jobsRunning == 0 && sv::ui::grid::elapsedMs (keyTime, at) > warmAfterMs;
}
} // namespace sv::ui::trackdock
