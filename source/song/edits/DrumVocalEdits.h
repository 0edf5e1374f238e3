#pragma once

// The drum and vocal edits of the song job, which the edit table installs: drum swap, drum
// feel and drum voice effects; vocal analysis, chops and tuning. Each changes the in-place copy
// of the song and leaves rendering and publishing to the dispatcher's common tail, except the
// vocal analysis, which commits the new chain to the open song itself. Job thread only.

#include "song/job/EditContext.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline edits
{

/** What cutting drum loops into hits offers the drum swap. Empty functions: nothing is a cut. */
struct KitCutLookup
{
    /** A cut file's path -> the drum loop it was cut from; empty when the path is no cut. */
    std::function<juce::String (const juce::String& path)> loopOfCut;
    /** (a drum loop's path, drum note) -> the cut that stands in for the note; empty when the
        file is no loop that can be cut. */
    std::function<juce::String (const juce::String& loopPath, int note)> cutFor;
};

/** Steps the stored drum voice of the copy's kit through the library. Without cut lookups it uses
    the job's own drum-loop cuts. */
bool drumSwapEdit (EditContext& context, const KitCutLookup& cuts, Song& copy, int track);

/** The stored drum feel, the track's stored voice effects, and its chop change applied to the copy. */
bool drumFeelEdit (EditContext& context, Song& copy, int track);
bool drumEffectsEdit (EditContext& context, Song& copy, int track);
bool chopsEdit (EditContext& context, Song& copy, int track);

/** Sets up the track's vocal chain from its audio and commits it to the open song itself, so that
    edits published while it rendered survive. Writes no stem: always false. */
bool vocalAnalysisEdit (EditContext& context, Song& copy, int track);

/** Tunes the track's vocal as stored into a new file of the song's "vocals" folder. */
bool tuningEdit (EditContext& context, Song& copy, int track);
} // namespace sv::song::edits
