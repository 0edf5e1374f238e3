#pragma once

// The songs on this computer and their old versions. Measuring and cleaning share one plan, so what
// the storage panel shows as removable is exactly what cleaning deletes. A file goes only when
// nothing could still need it: every song folder's references are parsed and kept, files any live
// song job uses are kept, and the one delete function refuses everything outside a song folder's
// "stems" (top level) and "printed". Anything uncertain stays. Any thread (it walks the disk).

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline job
{
class SongJob;

namespace songStorage
{
    /** One file cleaning would delete. */
    struct Removable
    {
        juce::File file;
        juce::int64 bytes = 0;
    };

    struct Plan
    {
        int songCount = 0;          // direct subfolders of "Songs", hidden and linked ones included
        juce::int64 totalBytes = 0; // every regular file in them (links not followed below the top)
        juce::int64 removableBytes = 0;
        std::vector<Removable> removable; // in walking order
    };

    struct Cleaned
    {
        juce::int64 freedBytes = 0;
        int removed = 0;
        juce::StringArray kept; // files the plan named that could not or would not be deleted
    };

    /** What cleaning songsFolder would delete. Folders in spared (and every live job's open folder)
        are measured but never cleaned; files in inUse (and every live job's files) stay. */
    Plan plan (const juce::File& songsFolder, const juce::Array<juce::File>& spared, const juce::Array<juce::File>& inUse);

    /** Plans afresh, then deletes each planned file through removeConfined; freed counts only what
        was deleted. */
    Cleaned clean (const juce::File& songsFolder, const juce::Array<juce::File>& spared, const juce::Array<juce::File>& inUse);

    /** Deletes file only when it is a regular file, not a link, reached without any link from the
        resolved songsFolder, lying in a visible song folder's "stems" (top level, ".wav") or anywhere
        under its "printed". False (and nothing deleted) otherwise. */
    bool removeConfined (const juce::File& file, const juce::File& songsFolder);

    /** A comparison key for names and paths: composed and decomposed accents of Latin letters read
        alike. Sets uncertain when the text holds other characters whose forms may differ. */
    juce::String foldKey (const juce::String& text, bool* uncertain = nullptr);

    /** Live song jobs join while they exist, so a clean-up in any page keeps what they use. */
    void join (const SongJob& job);
    void leave (const SongJob& job);
} // namespace songStorage
} // namespace sv::song::job
