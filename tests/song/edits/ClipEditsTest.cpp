#include "song/edits/ClipEdits.h"

#include <gtest/gtest.h>

#include <limits>

using sv::song::Part;
using sv::song::Spans;
namespace job = sv::song::job;

namespace
{
constexpr int bar = sv::song::ticksPerBar;

Spans spans (std::initializer_list<std::pair<int, int>> ranges)
{
    Spans s;
    for (auto [a, b] : ranges)
        s.add (a, b);
    return s;
}

Part::MovedClip clip (double start, double end, double from, std::vector<std::pair<double, double>> silent = {})
{
    return { start, end, from, std::move (silent) };
}
} // namespace

TEST (CutMoved, SplitsClipsAcrossTheRangeAndKeepsTheRest)
{
    Part part;
    part.moved = { clip (0, 4096, 0, { { 100, 200 } }), clip (5000, 6000, 9000), clip (1500, 1800, 300) };
    sv::song::cutMoved (part, 1024, 2048);

    // The first is cut around the range, its later piece reading 2048 ticks further on; the second
    // lies outside; the third lay wholly inside and is gone.
    ASSERT_EQ (part.moved.size(), 3u);
    EXPECT_EQ (part.moved[0], clip (0, 1024, 0, { { 100, 200 } }));
    EXPECT_EQ (part.moved[1], clip (2048, 4096, 2048, { { 100, 200 } }));
    EXPECT_EQ (part.moved[2], clip (5000, 6000, 9000));

    // Ranges that only touch a clip leave it whole.
    sv::song::cutMoved (part, 4096, 5000);
    EXPECT_EQ (part.moved.size(), 3u);
}

TEST (ClipSilence, SilencingThenBringingBackRestoresTheSpansButNotTheClips)
{
    Part part;
    part.silent = spans ({ { 0, 512 } });
    part.moved = { clip (1024, 3072, 5000) };
    const auto before = part.silent;

    sv::song::applySilence (part, { 0, { { 2048, 2560 }, { 4096, 4200 } }, true });
    EXPECT_EQ (part.silent, spans ({ { 0, 512 }, { 2048, 2560 }, { 4096, 4200 } }));
    ASSERT_EQ (part.moved.size(), 2u);
    EXPECT_EQ (part.moved[1].start, 2560.0);

    sv::song::applySilence (part, { 0, { { 2048, 2560 }, { 4096, 4200 } }, false });
    EXPECT_EQ (part.silent, before);
    EXPECT_EQ (part.moved.size(), 2u); // the clip stays cut at the span's edges
}

TEST (BarCopy, PlansFollowCopiedBarsAndRepeatTheSource)
{
    struct Case
    {
        const char* what;
        std::map<int, int> barFromBefore;
        job::CopyRecord copy;
        std::map<int, int> barFromAfter;
    };
    const Case cases[] = {
        { "a copied source points at its origin", { { 4, 2 } }, { 0, 4, 1, 8, 1 }, { { 4, 2 }, { 8, 2 } } },
        { "two bars repeat over four", {}, { 0, 4, 2, 8, 4 }, { { 8, 4 }, { 9, 5 }, { 10, 4 }, { 11, 5 } } },
        { "a bar copied back onto its origin loses its entry", { { 2, 7 }, { 4, 2 } }, { 0, 4, 1, 2, 1 }, { { 4, 2 } } },
        { "no source bars copy nothing", { { 3, 1 } }, { 0, 3, 0, 5, 2 }, { { 3, 1 } } },
        { "negative bars copy nothing", {}, { 0, -2, 1, 5, 1 }, {} },
        { "bars past the tick range copy nothing", {}, { 0, 0, 1, 2097150, 4 }, {} },
    };
    for (auto& c : cases)
    {
        Part part;
        part.barFrom = c.barFromBefore;
        sv::song::applyBarCopy (part, c.copy);
        EXPECT_EQ (part.barFrom, c.barFromAfter) << c.what;
    }
}

TEST (BarCopy, DestinationsTakeTheSilenceOfTheirSourceBars)
{
    Part part;
    // Bar 1 is silent in its second half, bar 2 wholly; the start of bar 7 (a destination) is silent.
    part.silent = spans ({ { bar + 512, 3 * bar }, { 7 * bar, 7 * bar + 100 } });
    sv::song::applyBarCopy (part, { 0, 1, 2, 5, 3 });
    // 5 <- 1, 6 <- 2, 7 <- 1: each destination is silent exactly where its source bar was.
    EXPECT_EQ (part.silent, spans ({ { bar + 512, 3 * bar }, { 5 * bar + 512, 7 * bar }, { 7 * bar + 512, 8 * bar } }));

    // With the move flag, source bars that are not destinations fall silent; the overlap sounds.
    Part moved;
    job::CopyRecord move{ 0, 4, 2, 5, 2 };
    move.move = 1;
    sv::song::applyBarCopy (moved, move);
    EXPECT_EQ (moved.barFrom, (std::map<int, int>{ { 5, 4 }, { 6, 5 } }));
    EXPECT_EQ (moved.silent, spans ({ { 4 * bar, 5 * bar } }));
}

TEST (ClipMove, MoveSilencesTheSourceAndCopyLeavesItAudible)
{
    for (double modifier : { 0.0, 1.0 })
    {
        Part part;
        part.silent = spans ({ { 1100, 1200 } });
        part.splits = { 100, 5000, 5500, 9000 };
        sv::song::applyClipMove (part, { 0, 1024, 2048, 4096.4, modifier });

        ASSERT_EQ (part.moved.size(), 1u);
        EXPECT_DOUBLE_EQ (part.moved[0].start, 4096.4);
        EXPECT_DOUBLE_EQ (part.moved[0].end, 5120.4);
        EXPECT_DOUBLE_EQ (part.moved[0].from, 1024.0);
        EXPECT_EQ (part.moved[0].silent, (std::vector<std::pair<double, double>>{ { 1100.0, 1200.0 } }));
        // The split points inside the new clip go; its edges, rounded, come in.
        EXPECT_EQ (part.splits, (std::set<int>{ 100, 4096, 5120, 5500, 9000 }));
        if (modifier < 0.5)
            EXPECT_EQ (part.silent, spans ({ { 1024, 2048 } })) << "a move silences its source";
        else
            EXPECT_EQ (part.silent, spans ({ { 1100, 1200 } })) << "a copy leaves its source audible";
    }
}

TEST (ClipMove, PiecesTakeTheirAudioFromTheirOwnOwner)
{
    Part part;
    // A moved clip [1000, 3000) reads from 8000; the range [0, 2000) holds its start edge.
    part.moved = { clip (1000, 3000, 8000, { { 8100, 8200 } }) };
    sv::song::applyClipMove (part, { 0, 0, 2000, 10000, 1.0 });

    // The earlier clip is untouched (a copy at a range that doesn't reach it); two new pieces follow.
    ASSERT_EQ (part.moved.size(), 3u);
    EXPECT_EQ (part.moved[0], clip (1000, 3000, 8000, { { 8100, 8200 } }));
    EXPECT_EQ (part.moved[1], clip (10000, 11000, 0));                        // no owner: the track's own audio
    EXPECT_EQ (part.moved[2], clip (11000, 12000, 8000, { { 8100, 8200 } })); // the clip's audio and silence

    // Moving (not copying) the same range cuts the clip it came from.
    Part moving;
    moving.moved = { clip (1000, 3000, 8000) };
    sv::song::applyClipMove (moving, { 0, 0, 2000, 10000, 0.0 });
    ASSERT_EQ (moving.moved.size(), 3u);
    EXPECT_EQ (moving.moved[0], clip (2000, 3000, 9000));
}

TEST (ClipMove, EmptyOrUnusableRangesChangeNothing)
{
    const job::MoveRecord records[] = {
        { 0, 500, 500, 100, 0 },
        { 0, 500, 100, 900, 0 },
        { 0, 0, std::numeric_limits<double>::infinity(), 10, 0 },
        { 0, 0, 100, std::numeric_limits<double>::quiet_NaN(), 0 },
        { 0, 0, 100, 1.0e12, 0 },
    };
    for (auto& r : records)
    {
        Part part;
        part.splits = { 7 };
        part.silent = spans ({ { 0, 10 } });
        const auto before = part;
        sv::song::applyClipMove (part, r);
        EXPECT_EQ (part, before);
    }
}
