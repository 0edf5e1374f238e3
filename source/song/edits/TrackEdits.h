#pragma once

// The edits that change one track in place: swap (0), reverse (1), pitch up and down (2, 3), bars
// region (5), grains (6) and notes (10), and "write the rest again" (23), which swaps every
// unlocked track that has something to swap to. The edit table installs them; job thread.

#include "song/job/EditContext.h"
#include "song/library/LoopPicking.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace sv::song::inline edits
{
class EditDispatcher;

/** Work of other kinds that a swap calls on. Each may be empty: kit cuts and transitions then
    come from the job's own, the others are left out (see swapTrack); the job passes the edit
    helpers for the first three. */
struct TrackEditHelpers
{
    /** Renumbers a part's per-bar loop positions so each section starts the loop again. */
    std::function<void (Part&, const Song&)> recut;
    /** The source label of a drum-kit pick ("splice: " and the like). */
    std::function<juce::String (const LibraryPicks&)> kitLabel;
    /** The chop slices of an audio file; empty when it can't be read. */
    std::function<std::vector<ChopSlice> (const juce::String& path)> findChopsIn;
    /** Cuts the song's drum loops into their hits; true when any loop was cut. */
    std::function<bool (Song&)> cutKitLoops;
    /** A new transitions part for the song: seed, the packs the song's samples come from, genre words. */
    std::function<Part (const Song&, juce::uint32 seed, const juce::StringArray& packs, const juce::StringArray& genreWords)>
        makeTransitions;
};

/** Swaps the copy's track to its next sound. Without a helper: a loop swap keeps its per-bar
    positions as they are, a kit swap labels the kit by its pack alone, and a chop hook keeps its slices. */
bool swapTrack (EditContext& context, const TrackEditHelpers& helpers, Song& copy, int track);

/** Swaps every unlocked track that has alternatives, each through the dispatcher's swap. */
void writeRestAgain (EditContext& context, const EditDispatcher& dispatcher);

/** The in-place changes of one track: reverse, a pitch step, and the region, grains and notes
    stored for the track. */
bool reverseTrack (EditContext& context, Song& copy, int track);
bool pitchTrackUp (EditContext& context, Song& copy, int track);
bool pitchTrackDown (EditContext& context, Song& copy, int track);
bool setTrackRegion (EditContext& context, Song& copy, int track);
bool setTrackGrains (EditContext& context, Song& copy, int track);
bool setTrackNotes (EditContext& context, Song& copy, int track);

namespace trackedit
{
    /** The shift after one step up (+1) or down (-1): always within -12 to +12. */
    int pitchStep (int semis, int direction);

    /** The next flip seed of a swap: one linear congruential step with the lowest bit set. */
    int nextFlipSeed (int seed);

    /** The loop's start bars laid again for a loop of bars bars: from each section's first bar
        that the old starts hold, as many whole loops as fit in the section. */
    std::vector<int> relaidStarts (const Song& song, const std::vector<int>& oldStarts, int bars);

    /** "writing the rest again (" + position + " of " + count + ")..." and the closing sentence. */
    juce::String restProgress (int position, int count);
    juce::String restDone (int count);
} // namespace trackedit
} // namespace sv::song::edits
