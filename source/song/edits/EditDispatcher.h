#pragma once

// The edit dispatcher: what the song job does with each queued (track, operation) pair. Operations
// that build or remove whole tracks, or change the whole song, go to their operation functions; the
// rest change one part of a copy of the song in place, render that part into a new stem version
// and publish the song. Operations not installed change nothing. Job thread only.

#include "song/job/EditContext.h"

#include <functional>
#include <map>

namespace sv::song::inline edits
{

class EditDispatcher
{
public:
    /** Changes the copy's part at track (or the copy's song-wide fields). False ends the edit there:
        nothing is rendered or published. */
    using InPlace = std::function<bool (EditContext&, Song& copy, int track)>;

    /** An operation that runs its own course (adding, removing, whole-song changes). */
    using Operation = std::function<void (EditContext&, const QueuedEdit&)>;

    void setInPlace (EditOp op, InPlace change);
    void setOperation (EditOp op, Operation operation);

    /** Applies one queued pair. The caller holds no lock. */
    void apply (EditContext& context, const QueuedEdit& edit) const;

    /** Whether an operation code takes the in-place frame (as opposed to its own function). */
    static bool isInPlace (EditOp op);

    /** Renders the copy's part at track into a new stem version and publishes the copy: the common
        tail of every in-place edit. False when the render or the write failed (nothing published).
        With taken (the copy as it was taken), what the direct setters changed since stays. */
    static bool renderAndPublish (EditContext& context, Song copy, int track, EditOp op, const Song* taken = nullptr);

private:
    std::map<EditOp, InPlace> inPlace;
    std::map<EditOp, Operation> operations;
};
} // namespace sv::song::edits
