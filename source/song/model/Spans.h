#pragma once

#include <map>

namespace sv::song::inline model
{
/** A set of half-open tick ranges [first, end). Ranges are never empty, never overlap and
    never touch: a range ending where another begins is merged with it. */
struct Spans
{
    std::map<int, int> ranges; // first -> end

    /** Marks [first, end) as covered. */
    void add (int first, int end);

    /** Marks [first, end) as not covered. */
    void remove (int first, int end);

    /** Whether any covered range overlaps [first, end); touching does not count. */
    bool any (int first, int end) const;

    /** Whether tick lies inside a covered range. */
    bool contains (int tick) const;

    /** The first range start or end strictly after tick, limit when none comes before it. */
    int nextBoundary (int tick, int limit) const;

    bool empty() const noexcept { return ranges.empty(); }
    bool operator== (const Spans&) const = default;
};
} // namespace sv::song::model
