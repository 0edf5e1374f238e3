#pragma once

// What a track removal does to the edits still waiting for their tracks: pairs and per-track
// argument entries of later tracks move down one place, those of the removed track are dropped,
// so nothing lands on the wrong track. Any thread, with the job lock held.

#include "song/job/EditArgs.h"

#include <vector>

namespace sv::song::inline job
{
/** Whether the track field of an operation's queued pair is a track index (as opposed to a
    section, key, kind or nothing). */
bool editTargetsTrack (EditOp op);

/** Renumbers the queued pairs whose field is a track for the removal of track removed. */
void shiftQueued (std::vector<QueuedEdit>& edits, int removed);

/** Renumbers the per-track argument stores for the removal of track removed. */
void shiftArgs (EditArgs& args, int removed);
} // namespace sv::song::job
