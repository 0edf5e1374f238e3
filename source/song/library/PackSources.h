#pragma once

// Which packs of the user's sample sources may go into songs: the switches kept in "sources.json"
// and the usable library filtered by them. Callers hold the song job's lock.

#include "song/library/Library.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace sv::song::inline library
{
/** One pack of one source, as the sources panel lists it. */
struct PackRow
{
    juce::String pack;
    int kind = 0; // PackSources::Kind
    int count = 0;
    bool on = false;
    juce::StringArray names; // file names without extension, in library order
};

class PackSources
{
public:
    enum Kind : int
    {
        splice = 0,
        wavs = 1,   // off until switched on
        folder = 2, // the user's own folders
    };

    explicit PackSources (juce::File sourcesFile = {}) : file (std::move (sourcesFile)) {}

    /** The source a sample comes from, by its path (backslashes count as slashes, any letter case). */
    static Kind kindOf (const juce::String& path);

    /** "wavs: ", "splice: " or "folder: ". */
    static juce::String label (const juce::String& path);

    /** The source kind in decimal, "|" and the pack name. */
    static juce::String packKey (int kind, const juce::String& pack);

    /** Reads the switches the first time; later calls do nothing. A missing or broken file reads
        as no switches. */
    void load();

    /** Reads the switches again, whatever was read before (another instance may have switched a
        pack since). Without a file, the switches in memory stay. */
    void reload();

    /** Whether a pack is on; loads the switches first. */
    bool packOn (int kind, const juce::String& pack);

    /** Switches a pack on or off and rewrites the file whole (one line, atomically). Reads the
        file first, so a switch made by another instance since isn't lost. */
    bool setPackOn (int kind, const juce::String& pack, bool on);

    /** Switches every one of packs (source kind, pack) on or off with one rewrite of the file. */
    bool setPacksOn (const std::vector<std::pair<int, juce::String>>& packs, bool on);

    /** The file name's part after the last slash or backslash, without its extension. */
    static juce::String fileTitle (const juce::String& path);

    /** One row per (source, pack) of the (path, pack) pairs: by source kind, then by pack name
        compared by character codes; switched on or off as packOn says. */
    std::vector<PackRow> rows (const std::vector<std::pair<juce::String, juce::String>>& pathsAndPacks);

    /** The entries of library whose packs are on, in library order; nothing else is kept. */
    Library usable (const Library& library);

    const juce::StringArray& switchedOn() const { return on; }
    const juce::StringArray& switchedOff() const { return off; }

private:
    juce::File file;
    juce::StringArray on, off;
    bool loaded = false;
};
} // namespace sv::song::library
