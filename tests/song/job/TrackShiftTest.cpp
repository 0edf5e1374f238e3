/*
 * Checks that everything stored by track index still belongs to the right track once a track is
 * taken out. Entries of the removed track go, higher indices drop by one, and lower ones and -1
 * stay. One test covers the edit queue, where the op decides whether the number is a track index
 * at all; the other covers the stores in EditArgs. Both functions change their argument in place,
 * so the tests fill it, shift once and look at what is left.
 */
#include "song/job/TrackShift.h"

#include <gtest/gtest.h>

namespace job = sv::song::job;
using job::EditOp;

namespace
{
// Keeps the queue order, so comparing the pairs also fails when surviving edits swap places.
std::vector<std::pair<int, EditOp>> pairsOf (const std::vector<job::QueuedEdit>& edits)
{
    std::vector<std::pair<int, EditOp>> out;
    for (auto& e : edits)
        out.emplace_back (e.track, e.op);
    return out;
}
} // namespace

TEST (TrackShift, QueuedPairsOfLaterTracksMoveDownAndThoseOfTheRemovedOneGo)
{
    std::vector<job::QueuedEdit> edits{ { 0, EditOp::swap },           { 2, EditOp::notes },         { 3, EditOp::reverse },
                                        { 2, EditOp::sectionChange },  { 5, EditOp::keyChange },     { 4, EditOp::addInstrument },
                                        { -1, EditOp::trackFromTake }, { 3, EditOp::trackFromTake }, { 2, EditOp::deleteTrack } };
    // With 2 removed, the notes and deleteTrack edits on 2 vanish and reverse on 3 becomes 2,
    // while sectionChange keeps its 2.
    job::shiftQueued (edits, 2);
    // Sections, keys and kinds are no tracks; -1 (a track to add) stays.
    EXPECT_EQ (pairsOf (edits), (std::vector<std::pair<int, EditOp>>{ { 0, EditOp::swap },
                                                                      { 2, EditOp::reverse },
                                                                      { 2, EditOp::sectionChange },
                                                                      { 5, EditOp::keyChange },
                                                                      { 4, EditOp::addInstrument },
                                                                      { -1, EditOp::trackFromTake },
                                                                      { 2, EditOp::trackFromTake } }));
}

TEST (TrackShift, PerTrackStoresFollowTheirTracks)
{
    job::EditArgs args;
    args.regions = { { 0, { 1, 2 } }, { 1, { 3, 4 } }, { 2, { 5, 6 } } };
    args.notes = { { 1, {} }, { 3, { sv::song::Note{ 1.0, 1.0, 60, 0.5f } } } };
    args.tunes[2] = {};
    // Only the outer key is a track: 3 becomes 2, and the inner 36 must come through unchanged.
    args.voiceFx[3][36] = {};
    args.resoundSpan = { { -1, { 1, 1 } }, { 4, { 2, 2 } } };
    args.silences = { { 0, { { 0, 10 } }, true }, { 1, { { 0, 20 } }, true }, { 2, { { 0, 30 } }, false } };
    args.moves = { { 1, 0.0, 1.0, 2.0, 0.0 } };
    args.copies = { { 2, 0, 1, 4, 1 } };
    args.takeArgs[1] = 2;

    job::shiftArgs (args, 1);

    EXPECT_EQ (args.regions, (std::map<int, std::pair<int, int>>{ { 0, { 1, 2 } }, { 1, { 5, 6 } } }));
    ASSERT_EQ (args.notes.size(), 1u);
    EXPECT_EQ (args.notes.at (2).size(), 1u);
    EXPECT_TRUE (args.tunes.contains (1));
    EXPECT_TRUE (args.voiceFx.at (2).contains (36));
    EXPECT_EQ (args.resoundSpan, (std::map<int, std::pair<int, int>>{ { -1, { 1, 1 } }, { 3, { 2, 2 } } }));
    ASSERT_EQ (args.silences.size(), 2u);
    EXPECT_EQ (args.silences[0].track, 0);
    EXPECT_EQ (args.silences[1].track, 1);
    // The false flag was set on old track 2 alone, so it proves which entry now carries index 1.
    EXPECT_FALSE (args.silences[1].silence);
    EXPECT_TRUE (args.moves.empty());
    ASSERT_EQ (args.copies.size(), 1u);
    EXPECT_EQ (args.copies[0].track, 1);
    EXPECT_EQ (args.takeArgs[1], 2); // a take index, no track
}
