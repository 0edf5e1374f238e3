#pragma once

// Walking the user's sample folders into a library, and listening to the files the walk queued.
// What the song job does with its library roots, in a form tools and tests can drive. Song job
// thread (or any one thread that owns the library).

#include "song/library/Library.h"

#include <map>

namespace sv::song::inline library
{
using HeardRecords = std::map<juce::String, Library::Heard>;

/** The audio files a scan takes, by extension in any letter case. */
bool isLibraryAudioFile (const juce::File& file);

/** The one walk over a library folder, for the scan and the song job's rescan alike: the audio files
    in root and every folder below it (hidden files and folders left out, symbolic links followed but
    never round a cycle), sorted by full path so the index, and every pick made from it, is the same
    on every run. */
juce::Array<juce::File> libraryAudioFiles (const juce::File& root);

/** Takes one walked file into library: a named one-shot or effect is indexed; a loop or unclassified
    file takes its heard record while the size still matches (nothing when it was heard and found
    useless), or else is queued in unheard, and a loop with a tempo in its name is indexed meanwhile. */
void takeLibraryFile (Library& library, const juce::File& file, const juce::File& root, const HeardRecords& heard);

/** Walks every root for audio files (sorted by path, hidden files left out) and builds the library:
    named one-shots and effects are indexed at once; loops and unclassified files take a heard record
    whose size still matches, or else are queued in unheard (a loop with a tempo in its name is indexed
    meanwhile). Roots that are not folders are listed in missingRoots when given. */
Library scanLibrary (const juce::Array<juce::File>& roots, const HeardRecords& heard = {}, juce::StringArray* missingRoots = nullptr);

/** Listens to the first queued file: checks its label, stores its heard record, and adds, updates
    or removes its entry. False when the queue is empty. */
bool listenToNextUnheard (Library& library, HeardRecords& heard, const Library::Ears& ears = {});
} // namespace sv::song::library
