/*
 * Turns sample folders into library entries in two stages. scanLibrary walks the roots and has
 * each audio file parsed by name, then indexed, filled in from an earlier hearing, or queued.
 * listenToNextUnheard later takes one file off that queue, checks it by ear and writes the outcome
 * to both the library and the heard records, which a following scan reads back.
 */
#include "song/library/LibraryScan.h"

namespace sv::song::inline library
{
namespace
{
    bool usable (SampleKind kind)
    {
        return kind != SampleKind::unclassified;
    }
} // namespace

bool isLibraryAudioFile (const juce::File& file)
{
    auto ext = file.getFileExtension().toLowerCase();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".mp3";
}

juce::Array<juce::File> libraryAudioFiles (const juce::File& root)
{
    juce::Array<juce::File> files;
    for (const auto& item : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                           juce::File::FollowSymlinks::noCycles))
        if (isLibraryAudioFile (item.getFile()))
            files.add (item.getFile());
    // The directory iterator promises no order, so without this sort the entry order could differ
    // between machines.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

void takeLibraryFile (Library& library, const juce::File& file, const juce::File& root, const HeardRecords& heard)
{
    auto entry = Library::parse (file, root);
    if (entry.kind != SampleKind::loop && entry.kind != SampleKind::unclassified)
    {
        library.entries.push_back (std::move (entry));
        return;
    }

    auto found = heard.find (entry.path);
    // Size is the test for a changed file: a different size sends it back to the queue.
    if (found != heard.end() && found->second.size == file.getSize())
    {
        const auto& h = found->second;
        if (!usable (h.kind))
            return; // heard before and found useless
        entry.kind = h.kind;
        entry.loopKind = h.loopKind;
        entry.bpm = h.bpm;
        // A record with a key below 0 holds no key, so the one parsed from the name stays.
        if (h.key >= 0)
        {
            entry.key = h.key;
            entry.minor = h.minor;
        }
        library.entries.push_back (std::move (entry));
        return;
    }

    // Queue before the move below, which takes entry's path with it.
    library.unheard.emplace_back (entry.path, root.getFullPathName());
    if (entry.kind == SampleKind::loop && entry.bpm > 0)
        library.entries.push_back (std::move (entry));
}

Library scanLibrary (const juce::Array<juce::File>& roots, const HeardRecords& heard, juce::StringArray* missingRoots)
{
    Library library;
    for (auto& root : roots)
    {
        if (!root.isDirectory())
        {
            if (missingRoots != nullptr)
                missingRoots->add (root.getFullPathName());
            continue;
        }
        for (auto& file : libraryAudioFiles (root))
            takeLibraryFile (library, file, root, heard);
    }
    return library;
}

bool listenToNextUnheard (Library& library, HeardRecords& heard, const Library::Ears& ears)
{
    if (library.unheard.empty())
        return false;
    // This binding is a copy, so path and rootPath stay valid after the erase.
    const auto [path, rootPath] = library.unheard.front();
    library.unheard.erase (library.unheard.begin());

    const juce::File file (path);
    auto indexed = std::find_if (library.entries.begin(), library.entries.end(), [&] (const LibraryEntry& e) { return e.path == path; });
    const bool wasIndexed = indexed != library.entries.end();

    if (!file.existsAsFile())
    {
        library.replace (path, nullptr);
        heard.erase (path);
        return true;
    }

    LibraryEntry entry;
    const bool ok = Library::checkLabel (file, juce::File (rootPath), entry, ears);

    Library::Heard record;
    record.size = file.getSize();
    if (ok)
    {
        record.kind = entry.kind;
        record.loopKind = entry.loopKind;
        record.bpm = entry.bpm;
        record.key = entry.key;
        record.minor = entry.minor;
    }
    // A failed check is recorded too, with the file's current size and the label fields left at
    // their defaults.
    heard[path] = record;

    if (!ok)
        library.replace (path, nullptr);
    else if (!wasIndexed || indexed->bpm != entry.bpm)
        library.replace (path, &entry);
    // True for a vanished file as well: the queue got shorter either way, so a caller looping
    // until false still comes to an end.
    return true;
}
} // namespace sv::song::library
