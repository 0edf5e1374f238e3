#pragma once

// The studio view's edits of a track's timeline, in ticks (1024 to a bar): silencing and bringing
// back spans, copying bars, and moving or copying clips. Each changes one part of a song copy; the
// dispatcher then renders the part through the time edits into a new stem version.

#include "song/job/EditContext.h"
#include "song/model/Song.h"

namespace sv::song::inline edits
{

/** Splits the part's moved clips at the edges of [start, end): clips outside stay whole, clips
    across an edge keep their pieces outside it (a piece after the range takes its audio from
    further on), and whatever lay inside is dropped. Any thread. */
void cutMoved (Part& part, double start, double end);

/** Silences each range (and cuts the moved clips at it), or with silence off makes it sound again. */
void applySilence (Part& part, const SilenceRecord& record);

/** Copies bars: destination bar D + i plays source bar S + (i mod L), following a copied source
    bar back to its origin, and is silent where that bar was. With the move flag set, source bars
    that are not also destinations fall silent. A record with no bars, a negative bar or bars
    past the tick range copies nothing. */
void applyBarCopy (Part& part, const CopyRecord& record);

/** Places a copy of [clipStart, clipEnd) at newStart as moved clips, each piece taking its audio
    from the clip that owned it; without the copy flag (modifier below 0.5) the source range
    falls silent. An empty or non-finite range changes nothing. */
void applyClipMove (Part& part, const MoveRecord& record);

/** The silence, bar-copy and clip-move edits. Each takes the first queued record of its track out
    of the argument stores and applies it to the copy's part; with none, the part is rendered again
    as it stands. */
bool silenceEdit (EditContext& context, Song& copy, int track);
bool barCopyEdit (EditContext& context, Song& copy, int track);
bool clipMoveEdit (EditContext& context, Song& copy, int track);
} // namespace sv::song::edits
