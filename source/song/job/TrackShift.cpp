/*
 * Renumbers waiting edits after a track is removed, so they stay with the tracks they were meant
 * for. Queued pairs, maps keyed by track and lists of records follow one rule: the removed track's
 * entries go, and later ones move down by one. With track 2 removed, an edit for track 3 becomes
 * one for track 2. Each removal must be applied once to both the queue and the arguments, or the
 * two would disagree about the numbering.
 */
#include "song/job/TrackShift.h"

#include <algorithm>

namespace sv::song::inline job
{
namespace
{
    /** The new index of a track after the removal, or -1 for the removed one itself. */
    int shifted (int track, int removed)
    {
        if (track == removed)
            return -1;
        return track > removed ? track - 1 : track;
    }

    template <typename Value> void shiftKeys (std::map<int, Value>& store, int removed)
    {
        // Keys of a map cannot be changed in place, so a new map is filled. No two entries
        // collide, because the slot that the next track moves into has been dropped.
        std::map<int, Value> moved;
        for (auto& [track, value] : store)
        {
            // Negative keys are no track; they stay as they are.
            if (track < 0)
                moved.emplace (track, std::move (value));
            else if (auto t = shifted (track, removed); t >= 0)
                moved.emplace (t, std::move (value));
        }
        store = std::move (moved);
    }

    template <typename Record> void shiftRecords (std::vector<Record>& records, int removed)
    {
        // Erasing must come first: after the renumbering, the next track's records would carry the
        // removed number and be erased too.
        std::erase_if (records, [&] (const Record& r) { return r.track == removed; });
        for (auto& r : records)
            if (r.track > removed)
                --r.track;
    }
} // namespace

bool editTargetsTrack (EditOp op)
{
    switch (op)
    {
        case EditOp::addInstrument:
        case EditOp::keyChange:
        case EditOp::addHook:
        case EditOp::addVocalChops:
        case EditOp::arrangement:
        case EditOp::add808:
        case EditOp::addTunedVocal:
        case EditOp::undo:
        case EditOp::sectionChange:
        case EditOp::writeRestAgain:
        case EditOp::tempoChange:
        case EditOp::addTrack:
        case EditOp::flipSample:
        case EditOp::createLayer:
        case EditOp::addMidiTrack:
            return false;
        // An operation not listed above is treated as aimed at a track, so a new one whose field
        // means something else must be added to the list.
        default:
            return true;
    }
}

void shiftQueued (std::vector<QueuedEdit>& edits, int removed)
{
    if (removed < 0)
        return;
    // The operation is tested as well as the number, because the field of a key or section change
    // may equal the removed index by chance.
    std::erase_if (edits, [&] (const QueuedEdit& e) { return editTargetsTrack (e.op) && e.track == removed; });
    for (auto& e : edits)
        if (editTargetsTrack (e.op) && e.track > removed)
            --e.track;
}

void shiftArgs (EditArgs& args, int removed)
{
    if (removed < 0)
        return;
    shiftKeys (args.regions, removed);
    shiftKeys (args.grains, removed);
    shiftKeys (args.notes, removed);
    shiftKeys (args.chops, removed);
    shiftKeys (args.tunes, removed);
    shiftKeys (args.drumSwaps, removed);
    shiftKeys (args.voiceFx, removed);
    shiftKeys (args.resoundText, removed);
    shiftKeys (args.resoundSpan, removed);
    shiftRecords (args.silences, removed);
    shiftRecords (args.moves, removed);
    shiftRecords (args.copies, removed);
}
} // namespace sv::song::job
