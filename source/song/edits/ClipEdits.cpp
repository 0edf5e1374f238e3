#include "song/edits/ClipEdits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace sv::song::inline edits
{
namespace
{
    // Bars whose ticks still fit an int, and tick positions a double may name.
    constexpr int lastBar = INT_MAX / ticksPerBar - 1;
    constexpr double tickLimit = (double) lastBar * ticksPerBar;

    bool usableTick (double t)
    {
        return std::isfinite (t) && std::abs (t) <= tickLimit;
    }

    int nearestTick (double t)
    {
        return (int) std::round (t);
    } // halves away from zero

    /** The record of the part's track that comes first in the queue, taken out of it. */
    template <typename Record> bool takeFirst (std::vector<Record>& queue, int track, Record& out)
    {
        auto found = std::find_if (queue.begin(), queue.end(), [track] (const Record& r) { return r.track == track; });
        if (found == queue.end())
            return false;
        out = std::move (*found);
        queue.erase (found);
        return true;
    }

    /** Takes the first record of the track under the job lock and applies it to the copy's part. */
    template <typename Record>
    bool fromQueue (EditContext& context, Song& copy, int track, std::vector<Record> EditArgs::*queue, void (*apply) (Part&, const Record&))
    {
        context.withLock (
            [&] (EditArgs& args, Status&)
            {
                Record record;
                if (takeFirst (args.*queue, track, record) && track >= 0 && track < (int) copy.parts.size())
                    apply (copy.parts[(size_t) track], record);
            });
        return true; // with no record the part is rendered again as it stands
    }
} // namespace

void cutMoved (Part& part, double start, double end)
{
    std::vector<Part::MovedClip> kept;
    kept.reserve (part.moved.size() + 1);
    for (auto& clip : part.moved)
    {
        if (clip.end <= start || clip.start >= end)
        {
            kept.push_back (clip);
            continue;
        }
        if (start > clip.start)
        {
            auto before = clip;
            before.end = start;
            kept.push_back (std::move (before));
        }
        if (clip.end > end)
        {
            auto after = clip;
            after.start = end;
            after.from = clip.from + (end - clip.start);
            kept.push_back (std::move (after));
        }
    }
    part.moved = std::move (kept);
}

void applySilence (Part& part, const SilenceRecord& record)
{
    for (auto [start, end] : record.ranges)
    {
        if (end <= start)
            continue;
        if (record.silence)
        {
            part.silent.add (start, end);
            cutMoved (part, start, end);
        }
        else
        {
            part.silent.remove (start, end);
        }
    }
}

void applyBarCopy (Part& part, const CopyRecord& r)
{
    const int S = r.sourceStart, L = r.sourceBars, D = r.targetStart, N = r.targetBars;
    // Nothing defined to copy from: a source of no bars copies nothing.
    if (L <= 0 || N <= 0 || S < 0 || D < 0 || S > lastBar - L || D > lastBar - N)
        return;

    // 1. The plan, read before anything changes: a copied source bar points at its origin.
    std::map<int, int> plan;
    for (int i = 0; i < N; ++i)
    {
        int source = S + i % L;
        if (auto found = part.barFrom.find (source); found != part.barFrom.end())
            source = found->second;
        plan[D + i] = source;
    }

    // 2. The silence as it was, so a destination never copies silence written by this edit.
    const auto before = part.silent;

    // 3.
    for (auto [d, s] : plan)
    {
        if (d == s)
            part.barFrom.erase (d);
        else
            part.barFrom[d] = s;

        const int b = S + (d - D) % L;
        const int bStart = b * ticksPerBar, bEnd = bStart + ticksPerBar;
        const int shift = (d - b) * ticksPerBar;
        part.silent.remove (d * ticksPerBar, d * ticksPerBar + ticksPerBar);
        for (auto [first, end] : before.ranges)
        {
            const int a = std::max (first, bStart), e = std::min (end, bEnd);
            if (a < e)
                part.silent.add (a + shift, e + shift);
        }
    }

    // 4. A move leaves its source bars silent unless they were copied onto.
    if (r.move != 0)
        for (int i = 0; i < L; ++i)
            if (const int bar = S + i; plan.find (bar) == plan.end())
                part.silent.add (bar * ticksPerBar, bar * ticksPerBar + ticksPerBar);
}

void applyClipMove (Part& part, const MoveRecord& r)
{
    const double start = r.clipStart, end = r.clipEnd, destination = r.newStart;
    if (!usableTick (start) || !usableTick (end) || !usableTick (destination) || !std::isfinite (r.modifier) || end <= start)
        return;
    const double shift = destination - start;
    if (!usableTick (end + shift))
        return;

    // 1. Cut points: the range's edges and every clip edge inside it.
    std::vector<double> cuts{ start, end };
    for (auto& clip : part.moved)
        for (double edge : { clip.start, clip.end })
            if (edge > start && edge < end)
                cuts.push_back (edge);
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());

    // 2. One new clip per piece, taking its audio from the clip that owned it (the last one
    //    listed wins, as it is the one heard), or from the track itself.
    std::vector<Part::MovedClip> made;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
    {
        const double a = cuts[i], b = cuts[i + 1], middle = (a + b) / 2.0;
        const Part::MovedClip* owner = nullptr;
        for (auto& clip : part.moved)
            if (clip.start <= middle && middle < clip.end)
                owner = &clip;

        Part::MovedClip clip;
        clip.start = a + shift;
        clip.end = b + shift;
        if (owner != nullptr)
        {
            clip.from = a - owner->start + owner->from;
            clip.silent = owner->silent;
        }
        else
        {
            clip.from = a;
            for (auto [first, last] : part.silent.ranges)
                if (first < b && last > a)
                    clip.silent.emplace_back (std::max ((double) first, a), std::min ((double) last, b));
        }
        made.push_back (std::move (clip));
    }

    // 3.-5.
    if (r.modifier < 0.5)
    {
        part.silent.add ((int) start, (int) end);
        cutMoved (part, start, end);
    }
    cutMoved (part, start + shift, end + shift);
    part.moved.insert (part.moved.end(), made.begin(), made.end());

    // 6. The clip's edges become the track's split points.
    const int p = nearestTick (start + shift), q = nearestTick (end + shift);
    for (auto it = part.splits.upper_bound (p); it != part.splits.end() && *it < q;)
        it = part.splits.erase (it);
    part.splits.insert (p);
    part.splits.insert (q);
}

bool silenceEdit (EditContext& context, Song& copy, int track)
{
    return fromQueue (context, copy, track, &EditArgs::silences, &edits::applySilence);
}

bool barCopyEdit (EditContext& context, Song& copy, int track)
{
    return fromQueue (context, copy, track, &EditArgs::copies, &edits::applyBarCopy);
}

bool clipMoveEdit (EditContext& context, Song& copy, int track)
{
    return fromQueue (context, copy, track, &EditArgs::moves, &edits::applyClipMove);
}
} // namespace sv::song::edits
