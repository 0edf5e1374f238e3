/*
 * Keeps the covered ticks as a sorted map from each range's start to its end. Because ranges stay
 * apart, the lookups by tick need only the range just before upper_bound and the one at it.
 */
#include "song/model/Spans.h"

#include <algorithm>
#include <vector>

namespace sv::song::inline model
{
void Spans::add (int a, int b)
{
    if (a >= b)
        return;

    // Only the last range starting at or before a can reach it from the left. With 0-4 and 8-12
    // stored, add (4, 8) first absorbs 0-4, then the loop absorbs 8-12, leaving 0-12.
    auto r = ranges.upper_bound (a);
    if (r != ranges.begin())
    {
        auto before = std::prev (r);
        if (before->second >= a)
        {
            a = before->first;
            b = std::max (b, before->second);
            ranges.erase (before);
        }
    }
    while (r != ranges.end() && b >= r->first)
    {
        b = std::max (b, r->second);
        r = ranges.erase (r);
    }
    ranges[a] = b;
}

void Spans::remove (int a, int b)
{
    if (a >= b)
        return;

    // Remainders wait here until the walk ends, so the map gains no entries while it is iterated.
    // Removing 4-6 from 0-10 leaves 0-4 and 6-10.
    std::vector<std::pair<int, int>> kept;
    for (auto it = ranges.begin(); it != ranges.end();)
    {
        auto [s, e] = *it;
        if (a < e && s < b)
        {
            it = ranges.erase (it);
            if (s < a)
                kept.emplace_back (s, a);
            if (b < e)
                kept.emplace_back (b, e);
        }
        else
        {
            ++it;
        }
    }
    for (auto& [s, e] : kept)
        ranges[s] = e;
}

bool Spans::any (int a, int b) const
{
    for (auto& [s, e] : ranges)
        if (s < b && a < e)
            return true;
    return false;
}

bool Spans::contains (int tick) const
{
    auto r = ranges.upper_bound (tick);
    return r != ranges.begin() && tick < std::prev (r)->second;
}

int Spans::nextBoundary (int tick, int limit) const
{
    // Ranges never touch, so the range holding or starting after tick gives the nearest boundary.
    auto r = ranges.upper_bound (tick);
    if (r != ranges.begin() && tick < std::prev (r)->second)
        return std::min (std::prev (r)->second, limit);
    return r != ranges.end() ? std::min (r->first, limit) : limit;
}
} // namespace sv::song::model
