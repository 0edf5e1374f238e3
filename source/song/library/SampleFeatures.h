#pragma once

// What the song job measured of each sample file it judged (key reading, feel, bar chroma), kept
// by full path so that no file is decoded twice, and the "sample-features.json" file that keeps it
// across runs. Job thread only.

#include "song/analysis/KeyDetect.h"
#include "song/analysis/ToneMeasure.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace sv::song::inline library
{
/** One sample file as judged. A file that couldn't be read keeps these defaults. */
struct Heard
{
    KeyReading reading = []
    {
        KeyReading r;
        r.hasThird = true;
        return r;
    }();
    bool clear = false; // the detector's best score was above 0.5
    int key = -1;       // 0-11, -1 when unknown
    bool minor = false;
    Tone tone; // a copy of the feel's tone
    Feel feel;
    std::vector<Chroma> chroma; // one per bar
    bool chromaRead = false;    // the bar chroma was attempted
};

class SampleFeatures
{
public:
    /** The record of a path, or null. */
    const Heard* find (const juce::String& path) const;

    /** The record of a path, made with the defaults when missing; marks nothing. */
    Heard& get (const juce::String& path);

    /** Stores a record and marks the cache as changed. */
    void put (const juce::String& path, Heard heard);

    void markChanged() { changed = true; }
    bool isChanged() const { return changed; }
    size_t size() const { return records.size(); }

    /** Writes the file (one line of JSON, atomically) when something changed, then clears the
        changed flag whether or not the write succeeded. True when nothing needed writing or it was written. */
    bool save (const juce::File& file);

    /** Reads a file into a fresh cache (unchanged); records shorter than the minimum are skipped,
        shorter optional tails are left at their defaults. An unreadable file gives an empty cache. */
    static SampleFeatures load (const juce::File& file);

    /** "sample-features.json" in the given app folder. */
    static juce::File fileIn (const juce::File& appFolder) { return appFolder.getChildFile ("sample-features.json"); }

    /** The numbers of one record, in file order; and back (false when too short). */
    static juce::var toJson (const Heard& heard);
    static bool fromJson (const juce::var& numbers, Heard& out);

    static constexpr int minimumNumbers = 39; // up to the last tone band
    static constexpr int fullNumbers = 46;    // up to the chroma bar count

private:
    std::map<juce::String, Heard> records; // ordered by the framework's string comparison
    bool changed = false;
};
} // namespace sv::song::library
