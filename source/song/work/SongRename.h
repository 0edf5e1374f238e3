#pragma once

// Giving the open song a new title: its folder moves to a sibling named by the title, the files
// named by the old title follow, every path the job keeps or saved for the song and its takes
// changes with them, and "renamed-songs.json" in the app folder records the move so that stored
// references can follow it later.

#include "song/model/Song.h"
#include "song/render/Rendered.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline job
{
class SongJob;
}

namespace sv::song::inline work
{
class SongJobWork;

inline constexpr const char* renamedSongsFileName = "renamed-songs.json";
inline constexpr int longestTitle = 60;
inline constexpr int mostRenameHops = 20;

/** The title a requested name gives: trimmed, "/", "\" and ":" turned into "-", at most 60
    characters, trimmed again. Any thread. */
juce::String renamedTitle (const juce::String& requested);

/** Moves a file or folder to a path that must not exist; never replaces anything that appears
    there meanwhile. False when nothing moved. Any thread. */
bool moveWithoutReplacing (const juce::File& from, const juce::File& to);

/** The folder a song folder was last renamed to, following "renamed-songs.json" in appFolder at
    most 20 times and stopping at a folder that holds "song.json". Never fails: the folder
    reached so far is returned. Any thread. */
juce::File followRenames (const juce::File& appFolder, const juce::File& folder);

/** Writes the DAW helper files for a song and returns the helper device it wrote. */
using SongHelper = std::function<juce::File (const Song&, const Rendered&)>;

/** Renames the open song to the requested name. Reports through the status sentence only; does
    nothing (and says nothing) with no song open, an empty name, the same title or no song folder.
    Job thread. */
void renameOpenSong (SongJobWork& work, SongJob& job, const juce::String& requested, const SongHelper& helper = {});
} // namespace sv::song::work
