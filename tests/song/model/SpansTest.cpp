/*
 * Pins down how a set of half-open tick ranges behaves, plus two smaller rules of the song model.
 * A set is a map from each range's start to its end, and the tests read or fill that map directly
 * to see exactly what adding and removing leave behind. Edits must keep the entries disjoint and
 * merged, and the queries for overlap, membership and next boundary then read such a set. The last
 * two tests cover when a voice's effects count as default and that a copied song shares nothing
 * with its source.
 */
#include "song/model/Song.h"

#include <gtest/gtest.h>

using sv::song::Spans;
using Ranges = std::map<int, int>;

namespace
{
// Fills the map directly instead of calling add, so a case's starting state does not depend on the
// merging under test. Nothing here checks the ranges, so callers must pass disjoint ones.
Spans spansOf (const Ranges& r)
{
    Spans s;
    s.ranges = r;
    return s;
}

struct SpanCase
{
    const char* name;
    Ranges before;
    bool add; // else remove
    // The edit covers first up to but not including end. When end is not above first, the edit is
    // empty and the expected map equals the one before.
    int first, end;
    Ranges after;
};
} // namespace

TEST (Spans, AddAndRemoveKeepRangesDisjointAndMerged)
{
    const SpanCase cases[] = {
        { "touching ranges merge", { { 0, 1024 } }, true, 1024, 2048, { { 0, 2048 } } },
        { "contained range changes nothing", { { 0, 1024 } }, true, 100, 200, { { 0, 1024 } } },
        { "overlap with a later range",
          { { 0, 100 }, { 200, 300 }, { 550, 700 } },
          true,
          500,
          600,
          { { 0, 100 }, { 200, 300 }, { 500, 700 } } },
        { "bridge two ranges", { { 0, 100 }, { 200, 300 } }, true, 50, 250, { { 0, 300 } } },
        { "touch at the front", { { 100, 200 } }, true, 50, 100, { { 50, 200 } } },
        { "swallow several", { { 10, 20 }, { 30, 40 }, { 50, 60 } }, true, 0, 100, { { 0, 100 } } },
        { "empty add", { { 0, 10 } }, true, 5, 5, { { 0, 10 } } },
        { "reversed add", { { 0, 10 } }, true, 20, 10, { { 0, 10 } } },
        { "hole in the middle", { { 0, 1024 } }, false, 100, 200, { { 0, 100 }, { 200, 1024 } } },
        { "remove all", { { 0, 1024 } }, false, 0, 1024, {} },
        { "touching remove changes nothing", { { 100, 200 } }, false, 200, 300, { { 100, 200 } } },
        { "remove across two", { { 0, 100 }, { 200, 300 } }, false, 50, 250, { { 0, 50 }, { 250, 300 } } },
        { "reversed remove", { { 0, 10 } }, false, 8, 2, { { 0, 10 } } },
    };
    for (auto& c : cases)
    {
        auto s = spansOf (c.before);
        if (c.add)
            s.add (c.first, c.end);
        else
            s.remove (c.first, c.end);
        // Comparing the whole map also catches stale entries: after bridging 0-100 and 200-300
        // with 50-250, only 0 to 300 may remain, with no leftover key 200.
        EXPECT_EQ (s.ranges, c.after) << c.name;
    }
}

TEST (Spans, AnyIgnoresTouchingRanges)
{
    auto s = spansOf ({ { 0, 1024 } });
    // Tick 1024 is already outside 0-1024, so the two share no tick, although add would merge
    // them.
    EXPECT_FALSE (s.any (1024, 2048));
    EXPECT_TRUE (s.any (1000, 1100));
    // Only tick 0 is shared here, which is enough; a range may start below zero.
    EXPECT_TRUE (s.any (-5, 1));
    EXPECT_FALSE (Spans().any (0, 100000));
}

TEST (Spans, ContainsAndNextBoundaryOfAHalfOpenSet)
{
    sv::song::Spans spans;
    spans.add (1024, 2048);
    spans.add (3072, 3584);
    const struct
    {
        int tick;
        bool inside;
        // The first range start or end strictly after the tick, so tick 1024 gives 2048 and not
        // itself. Past the last range it is the limit, even for tick 5000, where the answer lies
        // before the tick.
        int next; // limit 4096
    } cases[] = {
        { 0, false, 1024 },    { 1023, false, 1024 }, { 1024, true, 2048 },  { 2047, true, 2048 },
        { 2048, false, 3072 }, { 3500, true, 3584 },  { 3584, false, 4096 }, { 5000, false, 4096 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (spans.contains (c.tick), c.inside) << c.tick;
        EXPECT_EQ (spans.nextBoundary (c.tick, 4096), c.next) << c.tick;
    }
    EXPECT_EQ (spans.nextBoundary (0, 512), 512) << "capped at the limit";
    EXPECT_EQ (sv::song::Spans().nextBoundary (7, 99), 99);
    EXPECT_FALSE (sv::song::Spans().contains (0));
}

TEST (VoiceFx, DefaultUsesAbsoluteValuesOnlyForTheFirstThreeDials)
{
    sv::song::VoiceFx fx;
    EXPECT_TRUE (fx.isDefault());
    fx.volume = 0.049f;
    fx.pan = -0.004f;
    EXPECT_TRUE (fx.isDefault());
    // Space is judged by its signed value, so a negative one still counts as default, unlike
    // volume below.
    fx.space = -0.5f;
    EXPECT_TRUE (fx.isDefault());
    // Space was just shown to be harmless, so volume alone flips the result: its sign is ignored,
    // and 0.049 passes where 0.05 does not.
    fx.volume = -0.05f;
    EXPECT_FALSE (fx.isDefault());
    fx = {};
    fx.chorus = 0.002f;
    EXPECT_FALSE (fx.isDefault());
}

TEST (Song, CopiesAreIndependent)
{
    sv::song::Song song;
    song.parts.resize (1);
    song.parts[0].notes.push_back ({ 0.0, 1.0, 60, 0.8f });
    song.parts[0].silent.add (0, 1024);

    auto copy = song;
    copy.parts[0].notes[0].pitch = 61;
    // This range does not touch 0-1024, so it makes a second entry; a shared map would show two in
    // the original.
    copy.parts[0].silent.add (2048, 4096);
    EXPECT_EQ (song.parts[0].notes[0].pitch, 60);
    EXPECT_EQ (song.parts[0].silent.ranges.size(), 1u);
    EXPECT_NE (song, copy);
}
