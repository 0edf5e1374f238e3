#pragma once

// The edit table: which function each queued operation code runs, installed into a dispatcher in
// one place. Codes without an entry here change nothing.
//
//     installEdits (dispatcher, { edits::recut, edits::kitLabel, edits::findChopsIn, {}, {} });

#include "song/edits/DrumVocalEdits.h"
#include "song/edits/EditDispatcher.h"
#include "song/edits/TrackEdits.h"

namespace sv::song::inline edits
{
/** Installs every edit into the dispatcher, replacing what it held for those codes. The swap
    calls on trackHelpers and the drum swap on cuts; empty ones fall back as each edit says. The
    dispatcher must outlive its use: "write the rest again" swaps through it. */
void installEdits (EditDispatcher& dispatcher, TrackEditHelpers trackHelpers = {}, KitCutLookup cuts = {});
} // namespace sv::song::edits
