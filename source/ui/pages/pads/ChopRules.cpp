/*
 * Turns mouse positions, keys and pad hits into chop edits and notes, without touching the panel
 * or keeping any state. A press goes through WaveMap to a time and through chopAt to a chop and
 * its part, which dragChop then works from, always starting at the chop as it was when pressed.
 * After edits, remapOf turns the working chops' origins into a table from old index to new.
 * chopTake stands apart from the editing: it swaps whole bars of a track's notes for those made
 * from a take's hits.
 */
#include "ui/pages/pads/ChopRules.h"

#include "ui/pages/pads/ChopPanel.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::pads
{
float WaveMap::xAt (double seconds) const
{
    // The divisor is at least 0.01, so an empty vocal doesn't divide by zero. Times outside the
    // vocal aren't clamped and give an x outside the waveform.
    return x + (float) (seconds / std::max (duration, 0.01)) * width;
}

double WaveMap::timeAt (float px) const
{
    if (width <= 0.0f)
        return 0.0;
    return std::clamp ((double) ((px - x) / width) * duration, 0.0, std::max (duration, 0.0));
}

int chopAt (const std::vector<sv::song::ChopSlice>& chops, int picked, const WaveMap& map, float x, ChopPart& part)
{
    part = ChopPart::none;
    // The left edge is tested first, so it wins on a chop too narrow to tell them apart: with
    // edges at 100 and 104, x = 103 gives the left one. An edge also catches presses just outside
    // its chop.
    const auto edge = [&] (const sv::song::ChopSlice& c) -> ChopPart
    {
        if (std::abs (x - map.xAt (c.start)) < edgePixels)
            return ChopPart::leftEdge;
        if (std::abs (x - map.xAt (c.start + c.length)) < edgePixels)
            return ChopPart::rightEdge;
        return ChopPart::none;
    };
    // The picked chop's edges win over a neighbour's that lie as close.
    if (picked >= 0 && picked < (int) chops.size())
        if (const auto hit = edge (chops[(size_t) picked]); hit != ChopPart::none)
        {
            part = hit;
            return picked;
        }
    for (int i = 0; i < (int) chops.size(); ++i)
        if (const auto hit = edge (chops[(size_t) i]); hit != ChopPart::none)
        {
            part = hit;
            return i;
        }
    const double t = map.timeAt (x);
    for (int i = (int) chops.size() - 1; i >= 0; --i)
    {
        const auto& c = chops[(size_t) i];
        if (c.start <= t && t < c.start + c.length)
        {
            part = ChopPart::middle;
            return i;
        }
    }
    return -1;
}

sv::song::ChopSlice dragChop (const sv::song::ChopSlice& was, ChopPart part, double seconds, double pressTime, double duration)
{
    auto c = was;
    if (part == ChopPart::middle)
    {
        // Keeps the grabbed spot under the mouse: a chop starting at 1.0, pressed at 1.2 and
        // dragged to 1.5, starts at 1.3. The inner max keeps the clamp's range valid for a chop
        // longer than the vocal, which then stays at 0.
        c.start = std::clamp (seconds - pressTime + was.start, 0.0, std::max (duration - was.length, 0.0));
    }
    else if (part == ChopPart::rightEdge)
    {
        const double want = seconds - was.start;
        c.length = want < shortestDrag ? shortestDrag : std::min ({ want, duration - was.start, longestDrag });
    }
    else if (part == ChopPart::leftEdge)
    {
        const double end = was.start + was.length;
        // The end stays put while the start moves: with the end at 2.0 and the mouse at 1.99, the
        // start stops at 1.96. longestDrag isn't applied to this edge.
        c.start = std::min (seconds, end - shortestDrag);
        c.length = end - c.start;
    }
    return c;
}

double newChopEnd (const std::vector<sv::song::ChopSlice>& chops, double t, double duration)
{
    double end = std::min (t + newChopSeconds, duration);
    // For t = 1.0 the end is first 1.35; a chop at 1.2 cuts it to 1.2, while one at 1.02 is too
    // close to count.
    for (const auto& c : chops)
        if (c.start > t + shortestDrag && c.start < end)
            end = c.start;
    return end;
}

int chopPadOfKey (juce::juce_wchar c)
{
    const juce::String keys (chopKeys);
    return keys.indexOfChar (juce::CharacterFunctions::toLowerCase (c));
}

juce::Colour padColour (int i)
{
    // The double modulo keeps the index within 0 to 3 for a negative i too: -1 gives 3.
    const juce::Colour base (padBaseColours[(size_t) (((i % 4) + 4) % 4)]);
    const int row = ((i / 4) % 4 + 4) % 4;
    if (row == 0)
        return base; // no trip through HSB for the bottom row
    return base.withBrightness (std::min (base.getBrightness() * (1.0f - 0.07f * (float) row), 1.0f));
}

std::vector<int> remapOf (const std::vector<int>& origin, int oldCount)
{
    // Inverts origin: {1, -1} with three old chops gives {-1, 0, -1}, so old chop 1 is now chop 0
    // and the others are gone.
    std::vector<int> remap ((size_t) std::max (oldCount, 0), -1);
    for (int i = 0; i < (int) origin.size(); ++i)
        if (origin[(size_t) i] >= 0 && origin[(size_t) i] < oldCount)
            remap[(size_t) origin[(size_t) i]] = i;
    return remap;
}

ChopTake chopTake (std::vector<sv::song::Note> notes, const std::vector<TakeHit>& hits, const std::vector<sv::song::ChopSlice>& chops,
                   double takeStart, double takeEnd, double tempo, bool snap)
{
    ChopTake take;
    const double from = std::floor (takeStart / 4.0) * 4.0;
    // Bars are four beats. A take from beat 5 to 8 covers beats 4 to 12, bars 2 and 3: the added
    // 0.01 makes an end right on a bar line take in the bar that starts there.
    const double to = std::ceil ((takeEnd + 0.01) / 4.0) * 4.0;
    take.fromBar = (int) (from / 4.0) + 1;
    take.toBar = (int) (to / 4.0);

    // Goes by where a note starts, so one that begins earlier and rings into these bars stays. The
    // bars are emptied even when there are no hits.
    std::erase_if (notes, [&] (const sv::song::Note& n) { return n.start >= from && n.start < to; });
    for (const auto& hit : hits)
    {
        if (hit.pad < 0 || hit.pad >= (int) chops.size())
            continue;
        const double beat = snap ? snapBeat (hit.beat) : hit.beat;
        // Such an early hit keeps its place before the bar, as 3.9 does for a take from beat 4;
        // only beats below 0 are moved, to 0.
        if (beat < from - 0.13 || beat >= to) // a hit just before the first bar still counts
            continue;
        const auto& chop = chops[(size_t) hit.pad];
        const int pitch = chop.pitch > 0.0 ? (int) std::lround (chop.pitch) : 60;
        // Seconds become beats at the tempo: a chop of 0.35 s at 120 lasts 0.7 beats, held within
        // 0.125 to 2.
        notes.push_back ({ std::max (beat, 0.0), std::clamp (chop.length * tempo / 60.0, 0.125, 2.0), pitch,
                           std::clamp (hit.velocity, 0.2f, 1.0f), false, hit.pad });
        ++take.made;
    }
    // The stable sort leaves a kept note ahead of a new one at the same start, since the take's
    // notes were appended last.
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    take.notes = std::move (notes);
    return take;
}
} // namespace sv::ui::pads
