/*
 * Turns a new order of sections into a map from each new bar to the old bar it plays, then
 * rebuilds the parts through that map. The map is built once and shared by all parts, which keeps
 * them aligned. Most per-bar data is copied to every new bar that uses its old bar, while links
 * between bars and moved clips follow the first use only. Notes and hits are placed in beats,
 * spans, splits and clips in ticks, so each kind has its own shift. Key distance and tempo text
 * are worked out separately and don't touch the map.
 */
#include "song/edits/Rearrange.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sv::song::inline edits
{
namespace
{
    constexpr double beatsPerBar = 4.0;
    constexpr double windowSlack = 0.000001; // a start a hair before the bar line belongs to that bar

    bool isNumbered (const std::string& name)
    {
        return name.find_first_of ("0123456789") != std::string::npos;
    }

    /** Indexes of the items (notes or hits) whose start falls in each current bar. */
    template <typename T, typename Start> std::map<int, std::vector<size_t>> byBar (const std::vector<T>& items, Start start)
    {
        std::map<int, std::vector<size_t>> bars;
        // A start at beat 7.9999995 lands in bar 2, not bar 1, thanks to the slack. Indexes are
        // added in ascending order, which keeps the items of a bar in their old order.
        for (size_t i = 0; i < items.size(); ++i)
            bars[(int) std::floor ((start (items[i]) + windowSlack) / beatsPerBar)].push_back (i);
        return bars;
    }

    /** Copies the items of bar E to bar D, in their old order; only where keep says so. */
    template <typename T, typename Start, typename Keep>
    std::vector<T> moveByBar (const std::vector<T>& items, const Arrangement& shape, Start start, Keep keep)
    {
        std::vector<T> moved;
        if (items.empty())
            return moved;
        const auto bars = byBar (items, start);
        for (size_t d = 0; d < shape.source.size(); ++d)
        {
            // The test gets the new bar's index, not the old one, so one old bar may keep its
            // items in one place and lose them in another.
            if (!keep (d))
                continue;
            const int e = shape.source[d];
            auto found = bars.find (e);
            if (found == bars.end())
                continue;
            // Old bar 2 played at new bar 5 shifts by 12 beats, so a note at 9.5 moves to 21.5.
            // Only the start changes; a note ringing past its bar keeps its length.
            const double shift = ((int) d - e) * beatsPerBar;
            for (auto i : found->second)
            {
                moved.push_back (items[i]);
                // The accessor returns a reference, so the same function that reads a start also
                // writes it.
                start (moved.back()) += shift;
            }
        }
        return moved;
    }

    template <typename V> std::map<int, V> copyEntries (const std::map<int, V>& old, const Arrangement& shape)
    {
        std::map<int, V> out;
        if (old.empty())
            return out;
        for (size_t d = 0; d < shape.source.size(); ++d)
            if (auto found = old.find (shape.source[d]); found != old.end())
                out[(int) d] = found->second;
        return out;
    }

    std::set<int> copyMembers (const std::set<int>& old, const Arrangement& shape, bool sectionEndsOnly)
    {
        std::set<int> out;
        if (old.empty())
            return out;
        // With sectionEndsOnly, a marked bar loses its mark wherever the new order puts it before
        // the last bar of a section.
        for (size_t d = 0; d < shape.source.size(); ++d)
            if ((!sectionEndsOnly || shape.sectionEnd[d]) && old.count (shape.source[d]) > 0)
                out.insert ((int) d);
        return out;
    }

    Spans moveSpans (const Spans& old, const Arrangement& shape)
    {
        Spans out;
        if (old.empty())
            return out;
        for (size_t d = 0; d < shape.source.size(); ++d)
        {
            const int e = shape.source[d];
            const int lo = e * ticksPerBar, hi = lo + ticksPerBar, shift = ((int) d - e) * ticksPerBar;
            // The range found starts after lo, so one step back is needed to catch a range that
            // began at or before the bar line and reaches into the bar. Only one earlier range is
            // looked at, which relies on the ranges not overlapping.
            auto r = old.ranges.upper_bound (lo);
            if (r != old.ranges.begin())
                --r;
            for (; r != old.ranges.end() && r->first < hi; ++r)
            {
                // Each range is cut to the bar before it is shifted. A silence from the middle of
                // bar 1 to the middle of bar 3 gives bar 2 a full bar of silence, wherever that
                // bar goes.
                const int a = std::max (r->first, lo), b = std::min (r->second, hi);
                if (a < b)
                    out.add (a + shift, b + shift);
            }
        }
        return out;
    }

    std::set<int> moveSplits (const std::set<int>& old, const Arrangement& shape)
    {
        std::set<int> out;
        if (old.empty())
            return out;
        for (size_t d = 0; d < shape.source.size(); ++d)
        {
            const int e = shape.source[d];
            const int lo = e * ticksPerBar, shift = ((int) d - e) * ticksPerBar;
            // A split exactly on a bar line belongs to the bar that starts there, so it is not
            // copied twice for neighbouring bars.
            for (auto s = old.lower_bound (lo); s != old.end() && *s < lo + ticksPerBar; ++s)
                out.insert (*s + shift);
        }
        return out;
    }

    std::map<int, int> moveSlots (const std::map<int, int>& old, const Arrangement& shape)
    {
        std::map<int, int> out;
        if (old.empty())
            return out;
        // There are two slots to a bar: slot 7 is the second half of bar 3, and when bar 3 plays
        // at new bar 5 it becomes slot 11.
        for (size_t d = 0; d < shape.source.size(); ++d)
            for (int h = 0; h < 2; ++h)
                if (auto found = old.find (shape.source[d] * 2 + h); found != old.end())
                    out[(int) d * 2 + h] = found->second;
        return out;
    }

    std::map<int, int> moveBarFrom (const std::map<int, int>& old, const Arrangement& shape)
    {
        std::map<int, int> out;
        if (old.empty())
            return out;
        for (size_t d = 0; d < shape.source.size(); ++d)
            if (auto found = old.find (shape.source[d]); found != old.end())
                if (const int p = shape.firstUseOf (found->second); p >= 0 && p != (int) d)
                    out[(int) d] = p;
        return out;
    }

    std::vector<int> loopStarts (const Part& part, const Arrangement& shape)
    {
        std::vector<int> out;
        if (part.loopStartBars.empty())
            return out;
        // At least 1, so that even a part with no loop length gets strictly ascending starts
        // without repeats.
        const int spacing = std::max (1, part.loopBars);
        for (size_t d = 0; d < shape.source.size(); ++d)
            for (auto start : part.loopStartBars)
                if (start == shape.source[d] && (out.empty() || (int) d >= out.back() + spacing))
                    out.push_back ((int) d);
        return out;
    }

    int barOfTick (double tick)
    {
        // Rounds down rather than towards zero, so a tick just before 0 belongs to bar -1.
        return (int) std::floor (tick / ticksPerBar);
    }

    std::vector<Part::MovedClip> moveClips (const std::vector<Part::MovedClip>& old, const Arrangement& shape)
    {
        std::vector<Part::MovedClip> out;
        for (auto clip : old)
        {
            // Both bars are read before the clip is changed, as the shifts are measured from the
            // old places. A clip is moved once, never repeated, and is dropped when either its
            // place or its source bar is no longer used.
            const int startBar = barOfTick (clip.start), fromBar = barOfTick (clip.from);
            const int startUse = shape.firstUseOf (startBar), fromUse = shape.firstUseOf (fromBar);
            if (startUse < 0 || fromUse < 0)
                continue;
            const double placed = (double) (startUse - startBar) * ticksPerBar;
            const double source = (double) (fromUse - fromBar) * ticksPerBar;
            // Start and end move together, which keeps the clip's length. With its place going
            // from bar 2 to bar 4 and its source from bar 1 to bar 0, the clip moves two bars
            // later and reads one bar earlier.
            clip.start += placed;
            clip.end += placed;
            clip.from += source;
            // The silent stretches are counted in source time, so they follow the source shift and
            // not the placement.
            for (auto& [a, b] : clip.silent)
            {
                a += source;
                b += source;
            }
            out.push_back (std::move (clip));
        }
        return out;
    }
} // namespace

Arrangement arrangement (const std::vector<Section>& current, const std::vector<arrange::Item>& order)
{
    Arrangement shape;
    if (current.empty() || order.empty())
        return shape;

    // Names are counted before any is given out, so that the first of two verses already gets its
    // number.
    std::map<std::string, int> total;
    for (auto& item : order)
        ++total[item.name];

    std::map<std::string, int> seen;
    std::vector<int> sourceOf;
    int first = 0;
    for (auto& item : order)
    {
        // An index out of range is pulled to the nearest existing section, so the lookup below is
        // valid.
        const int index = std::clamp (item.sectionIndex, 0, (int) current.size() - 1);
        const auto& from = current[(size_t) index];
        Section s;
        s.startBar = first;
        s.bars = std::max (1, item.bars);
        s.energy = from.energy;
        const int n = ++seen[item.name];
        // The order verse, hook, verse gives "verse 1", "hook", "verse 2" when the old hook had no
        // digit in its name. A digit in the old name is enough to number a section that now
        // appears once.
        const bool numbered = total[item.name] >= 2 || isNumbered (from.name);
        // a name that already carries a number ("verse 1") is the user's own: kept as given
        const bool keep = item.name == "intro" || item.name == "outro" || !numbered || isNumbered (item.name);
        s.name = keep ? item.name : item.name + " " + std::to_string (n);
        first += s.bars;
        shape.sections.push_back (std::move (s));
        sourceOf.push_back (index);
    }

    const int oldBars = std::max (0, songBars (current));
    // One entry per old bar; -1 stays for bars that the new order doesn't play.
    shape.firstUse.assign ((size_t) oldBars, -1);
    shape.source.reserve ((size_t) first);
    for (size_t k = 0; k < shape.sections.size(); ++k)
    {
        const auto& s = shape.sections[k];
        const auto& r = current[(size_t) sourceOf[k]];
        for (int j = 0; j < s.bars; ++j)
        {
            // A section made longer than its source starts over: 6 bars from a 4-bar section at
            // bar 4 read 4 5 6 7 4 5.
            const int e = r.startBar + j % std::max (1, r.bars);
            const int d = (int) shape.source.size();
            shape.source.push_back (e);
            // False for the repeated bars, the last two in that example. This list, the source
            // list and the section ends grow together and must stay one entry per new bar.
            shape.inSource.push_back (j < r.bars);
            shape.sectionEnd.push_back (j == s.bars - 1);
            if (e >= 0 && e < oldBars && shape.firstUse[(size_t) e] < 0)
                shape.firstUse[(size_t) e] = d;
        }
    }
    return shape;
}

Part rearrangedPart (const Part& part, const Arrangement& shape)
{
    Part out = part;
    out.notes = moveByBar (
        part.notes, shape, [](auto& n) -> auto& { return n.start; }, [] (size_t) { return true; });
    // Unlike notes, hits are not copied into bars that only repeat a shorter source section.
    out.fxHits = moveByBar (
        part.fxHits, shape, [](auto& h) -> auto& { return h.at; }, [&] (size_t d) { return shape.inSource[d]; });

    out.barSrc.clear();
    if (!part.barSrc.empty())
    {
        out.barSrc.reserve (shape.source.size());
        // Bars beyond the part's old list become -1, the mark for a silent bar.
        for (auto e : shape.source)
            out.barSrc.push_back (e >= 0 && e < (int) part.barSrc.size() ? part.barSrc[(size_t) e] : -1);
    }

    out.barFilter = copyEntries (part.barFilter, shape);
    out.chop = copyMembers (part.chop, shape, false);
    out.stutter = copyMembers (part.stutter, shape, false);
    // Gaps and swells survive only where the new bar closes its section.
    out.gap = copyMembers (part.gap, shape, true);
    out.swell = copyMembers (part.swell, shape, true);
    out.silent = moveSpans (part.silent, shape);
    out.splits = moveSplits (part.splits, shape);
    out.slotShift = moveSlots (part.slotShift, shape);
    out.barFrom = moveBarFrom (part.barFrom, shape);
    out.loopStartBars = loopStarts (part, shape);
    out.moved = moveClips (part.moved, shape);
    return out;
}

// Fields not rebuilt from the shape are carried over from the song. The empty shape returned for
// an empty song or order would leave no sections and no notes here.
Song rearranged (const Song& song, const Arrangement& shape)
{
    Song out = song;
    out.sections = shape.sections;
    for (auto& part : out.parts)
        part = rearrangedPart (part, shape);
    return out;
}

// Gives the shift in semitones from -5 to 6, the shorter way round. A minor key is first turned
// into the major key three semitones up: from 9 minor (reference 0) to 7 major is 7, which becomes
// -5.
int keyShift (int fromKey, bool fromMinor, int toKey, bool toMinor)
{
    auto reference = [] (int key, bool minor) { return minor ? (key + 3) % 12 : key; };
    // The second modulo is needed because % keeps the sign of a negative difference.
    int shift = ((reference (toKey, toMinor) - reference (fromKey, fromMinor)) % 12 + 12) % 12;
    return shift >= 7 ? shift - 12 : shift;
}

juce::String tempoText (double bpm)
{
    // A whole tempo is shown without decimals, others rounded to one: 120 and 92.5.
    return bpm == std::floor (bpm) ? juce::String ((long long) bpm) : juce::String (bpm, 1);
}
} // namespace sv::song::edits
