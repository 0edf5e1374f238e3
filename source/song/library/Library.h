#pragma once

// The index of the user's samples that songs are written from: naming rules, listening, queries
// and the index file. Everything here runs on the song job's thread; the static operations keep no
// state between calls.

#include "song/library/LibraryEntry.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sv::song::inline library
{
struct Library
{
    /** The outcome of listening to one file. A later scan trusts it only while the file's size
        still equals size. */
    struct Heard
    {
        juce::int64 size = 0;
        SampleKind kind = SampleKind::unclassified; // unclassified: nothing usable was heard
        LoopKind loopKind = LoopKind::none;
        double bpm = 0.0;
        int key = -1;
        bool minor = false;

        bool operator== (const Heard&) const = default;
    };

    /** What listening asks of the key and feel measurements, bound by the caller. Either may be
        empty: no key is then found, and the feel is the neutral 0.5 / 0.5. */
    struct Ears
    {
        /** (mono, count, sampleRate, key out, minor out) -> true when the sound is tonal; key is the
            clear key of its own notes, -1 when that reading isn't clear. */
        std::function<bool (const float*, int, double, int&, bool&)> detectKey;
        /** (mono, count, sampleRate) -> (sustain, onsetRate), both 0 to 1. */
        std::function<std::pair<float, float> (const float*, int, double)> measureFeel;
    };

    /** The ears the program listens with: bound to its key detection and feel measurement. */
    static Ears programEars();

    using Tokens = std::vector<std::string>;

    std::vector<std::pair<juce::String, juce::String>> unheard; // (file path, root path) queued for listening
    std::vector<LibraryEntry> entries;                          // in scan order

    //==============================================================================
    // Naming rules: the path and name alone.

    /** A new entry for file, found under the library root folder root. Never fails. */
    static LibraryEntry parse (const juce::File& file, const juce::File& root);

    /** Sets kind, loopKind and styles from the words of name (without extension) and pathText;
        reads only the entry's bpm. */
    static void classify (LibraryEntry& entry, const juce::String& name, const juce::String& pathText);

    /** Sets kind and loopKind from a token list; reads only the entry's bpm. */
    static void classifyKind (LibraryEntry& entry, const Tokens& tokens);

    /** Lower-cased words of a text, split at "-./\ ()[]&+," and "_". */
    static Tokens tokens (const juce::String& text);

    //==============================================================================
    // Listening.

    /** Labels one file into entry: true for a named loop whose length fits its named tempo (the audio
        is not decoded), otherwise what listening answers. */
    static bool checkLabel (const juce::File& file, const juce::File& root, LibraryEntry& entry, const Ears& ears = {});

    /** Listens to one file: entry is parsed from the name, then refined by the audio. True when
        listening produced a usable result. */
    static bool hear (const juce::File& file, const juce::File& root, LibraryEntry& entry, const Ears& ears = {});

    //==============================================================================
    // Queries and edits. Returned pointers point into entries and live until the library changes.

    std::vector<const LibraryEntry*> fxOfKind (SampleKind kind) const;

    /** Loops of a kind whose tempo fits bpm at normal, double or half speed within 10 percent. */
    std::vector<const LibraryEntry*> loopsOfKind (LoopKind kind, double bpm) const;

    /** Overwrites (or appends) the entry of path with a copy of entry; with null, removes it. */
    void replace (const juce::String& path, const LibraryEntry* entry);

    //==============================================================================
    // The index file.

    /** "library-v6.json" in the app folder. */
    static juce::File indexFile();

    /** Writes the index as one line of JSON, atomically. False when the file couldn't be written. */
    bool save (const juce::File& file) const;

    /** Reads an index file: valid rows become entries, kind, loop kind and styles derived again from
        the stored path and tempo; anything unreadable is skipped. skipped (optional) counts rows
        that were not loaded. */
    static Library load (const juce::File& file, int* skipped = nullptr);

    /** The same, from parsed JSON. */
    static Library fromJson (const juce::var& json, int* skipped = nullptr);
    juce::var toJson() const;
};
} // namespace sv::song::library
