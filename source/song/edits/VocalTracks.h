#pragma once

// The edits that turn a finished vocal file into a track: the user's vocal tuned to the song
// (kept in the song folder's "vocals"), and a sung vocal or a layer added as it is, or as a new
// take of the track of its name. Job thread.

#include "song/job/EditContext.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline edits
{
/** Tunes the vocal to the song's key and adds it as "vocal (tuned)" or "vocal (tuned hard)".
    Nothing happens for an empty song, one holding 16 tracks, or a file that can't be read. */
void addTuned (EditContext& context, const VocalSource& vocal);

/** Adds the file as "vocal (NAME)" or "layer (NAME)", or with the take switch gives the last
    track of that name its new take; a new vocal gets its analysis queued. Nothing happens for an
    empty song, a missing file, or a new track in a song already holding 16. */
void addSung (EditContext& context, const SungVocal& sung);

/** The tuned vocal's note: "auto-tuned to A minor, natural: it was off by 38 cents on average.
    starts at bar 1". */
juce::String tunedVocalRemix (int key, bool minor, bool hard, double meanDistance);

/** The payloads a queued pair carries; defaults (an empty file) when it carries none. */
VocalSource vocalSourceOf (const QueuedEdit& edit);
SungVocal sungVocalOf (const QueuedEdit& edit);
} // namespace sv::song::edits
