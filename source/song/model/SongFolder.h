#pragma once

// The song file on disk: "song.json" in a song folder holds the song value under "song", beside
// the song job's own keys. A JSON file holding the bare song value is read as well. Whether two
// paths name one folder on disk is answered here too, for the moves and opens of song folders.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline model::file
{
inline constexpr const char* songFileName = "song.json";

/** The file to read for a path: "song.json" inside a folder, otherwise the path itself. */
juce::File songFileFor (const juce::File& fileOrFolder);

/** The song value inside a parsed file: the object under "song" when there is one (wrapped is
    set), otherwise the value itself. */
juce::var songValueOf (const juce::var& fileValue, bool& wrapped);

/** Reads a song from a song folder or file, its relative paths taken in the file's folder. On failure the message is one line for the user
   and out may have been replaced (see readSong). wrapper, when given, receives the outer object of a wrapped file (void for a bare one).
   Any thread. */
juce::Result loadSong (const juce::File& fileOrFolder, Song& out, juce::var* wrapper = nullptr);

/** Writes the song atomically: under "song" in a copy of wrapper when wrapper is an object (its
    other keys kept), otherwise as the bare song value; paths inside the file's folder are written
    relative to it. False when the file can't be written. */
bool saveSong (const juce::File& file, const Song& song, const juce::var& wrapper);

/** True when both name the same folder on disk (or the very same path): a folder reached in
    another letter case on a case-insensitive disk counts, a different folder never does. Any thread. */
bool isSameFolder (const juce::File& a, const juce::File& b);
} // namespace sv::song::model::file
