#pragma once

// The drum and vocal edits of the song job, installed into its edit dispatcher: drum swap, drum
// feel and drum voice effects; vocal analysis, chops and tuning. Each changes the in-place copy
// of the song and leaves rendering and publishing to the dispatcher's common tail, except the
// vocal analysis, which commits the new chain to the open song itself. Job thread only.

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline work
{
class SongJobWork;
}

namespace sv::song::inline edits
{
class EditDispatcher;

/** What cutting drum loops into hits offers the drum swap. Empty functions: nothing is a cut. */
struct KitCutLookup
{
    /** A cut file's path -> the drum loop it was cut from; empty when the path is no cut. */
    std::function<juce::String (const juce::String& path)> loopOfCut;
    /** (a drum loop's path, drum note) -> the cut that stands in for the note; empty when the
        file is no loop that can be cut. */
    std::function<juce::String (const juce::String& loopPath, int note)> cutFor;
};

/** Installs the six edits. work must outlive the dispatcher's use. Without cut lookups the drum
    swap uses the job's own drum-loop cuts. */
void installDrumVocalEdits (EditDispatcher& dispatcher, SongJobWork& work, KitCutLookup cuts = {});
} // namespace sv::song::edits
