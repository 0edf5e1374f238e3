#pragma once

// Which packs of the user's sample sources may go into songs: the switches kept in "sources.json"
// and the usable library filtered by them. Callers hold the song job's lock.

#include "song/library/Library.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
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

    /** Whether a pack is on; loads the switches first. */
    bool packOn (int kind, const juce::String& pack);

    /** Switches a pack on or off and rewrites the file whole (one line, atomically). */
    bool setPackOn (int kind, const juce::String& pack, bool on);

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
