#pragma once

// Paths in a song folder's files. A file inside the song's own folder is stored relative to it
// ("stems/01 chords.wav") and read back against the folder actually opened, so a moved, renamed or
// copied folder plays its own files. Files from elsewhere (library samples, another take's stem)
// stay absolute. Older files stored every path absolute: those inside the folder they were saved
// in are found again in the opened folder when they are there.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline model::file
{
/** Calls fn on every file path the song holds: drum samples, samples, candidates, tunes' sources,
    kits and effect hits. */
void forEachPath (Song& song, const std::function<void (juce::String&)>& fn);

/** How path is written in a file of folder: relative with "/" when it lies inside folder ("." for
    folder itself), otherwise unchanged. */
juce::String storedPath (const juce::String& path, const juce::File& folder);

/** A stored path read in the opened folder: a relative one is taken inside it; an absolute one
    inside savedFolder (where an older file was saved) is taken at the same place inside the opened
    folder when a file or folder is there; any other is kept. Empty stays empty. */
juce::String resolvedPath (const juce::String& stored, const juce::File& folder, const juce::File& savedFolder);

/** The same, as a file; no file for an empty path. */
juce::File resolvedFile (const juce::String& stored, const juce::File& folder, const juce::File& savedFolder);

/** Where an older song file with absolute paths was saved, from the paths it holds of its own
    files: the folder of its plan (or mix, or MIDI file), or the song folder above it that lies
    in a "Songs" folder. No file when those are relative or missing. */
juce::File savedFolderOf (const juce::var& fileValue);

/** Every path of the song stored for folder, or resolved in it. The song's relative paths start
    with "./", since it holds names beside paths (a drum part's packs are its candidates). */
void storePaths (Song& song, const juce::File& folder);
void resolvePaths (Song& song, const juce::File& folder, const juce::File& savedFolder);
} // namespace sv::song::model::file
