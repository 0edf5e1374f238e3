#pragma once

// The folders a library rescan walks: the sample services' usual folders that exist, then the
// folders the user added, one per line in "sample-folders.txt" in the app folder.

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
/** The user's folder list: "Splice" in home, music and documents and "WAVS/Samples" in documents,
    each when it is a folder; then every line of appFolder's "sample-folders.txt" (any line end,
    trimmed) that is an absolute path ("/", or "~" for home) naming an existing folder not in the
    list yet. Reads the disk, keeps nothing. Any thread. */
juce::Array<juce::File> libraryFolders (const juce::File& home, const juce::File& music, const juce::File& documents,
                                        const juce::File& appFolder);

/** The same for this user: the system's home, music and documents folders and the app folder. Any thread. */
juce::Array<juce::File> libraryFolders();
} // namespace sv::song::library
