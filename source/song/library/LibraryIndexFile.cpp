// "library-v6.json": one JSON array of eight-value rows, one per entry, on a single line. Reading is
// forgiving: whatever is not a valid row is skipped, and the words decide kind, loop kind and styles
// again, so an old or damaged file never carries wrong labels forward.

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/files/AppFolder.h"
#include "song/library/Library.h"

#include <cmath>

namespace sv::song::inline library
{
namespace
{
    constexpr int rowSize = 8;

    bool readRow (const juce::var& row, LibraryEntry& e)
    {
        auto* values = row.getArray();
        if (values == nullptr || values->size() < rowSize)
            return false;
        auto& v = *values;
        // A row without a usable path can't name a file: nothing to load.
        if (!v[0].isString() || v[0].toString().isEmpty())
            return false;

        e.path = v[0].toString();
        e.pack = v[1].isString() ? v[1].toString() : juce::String();
        double bpm = (v[4].isDouble() || v[4].isInt() || v[4].isInt64()) ? (double) v[4] : 0.0;
        e.bpm = std::isfinite (bpm) && bpm > 0 ? bpm : 0.0;
        // compared as a double: casting a huge or non-finite one to int is undefined
        const double key = (v[5].isInt() || v[5].isInt64() || v[5].isDouble()) ? (double) v[5] : -1.0;
        e.key = key >= 0.0 && key < 12.0 ? (int) key : -1;
        e.minor = v[6].isBool() ? (bool) v[6] : false;

        auto file = juce::File::isAbsolutePath (e.path) ? juce::File (e.path) : juce::File();
        auto name = file != juce::File() ? file.getFileNameWithoutExtension()
                                         : e.path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
        Library::classify (e, name, e.path);
        return true;
    }
} // namespace

juce::File Library::indexFile()
{
    return appFolder().getChildFile ("library-v6.json");
}

juce::var Library::toJson() const
{
    juce::Array<juce::var> rows;
    rows.ensureStorageAllocated ((int) entries.size());
    for (auto& e : entries)
    {
        juce::Array<juce::var> row;
        row.add (e.path, e.pack, (int) e.kind, (int) e.loopKind, std::isfinite (e.bpm) ? e.bpm : 0.0, e.key, e.minor, e.styles);
        rows.add (juce::var (row));
    }
    return rows;
}

bool Library::save (const juce::File& file) const
{
    juce::MemoryOutputStream text ((size_t) entries.size() * 160 + 16);
    juce::JSON::writeToStream (text, toJson(), true);
    return replaceFileAtomically (file, text.getData(), text.getDataSize());
}

Library Library::fromJson (const juce::var& json, int* skipped)
{
    Library library;
    int bad = 0;
    if (auto* rows = json.getArray())
    {
        library.entries.reserve ((size_t) rows->size());
        for (auto& row : *rows)
        {
            LibraryEntry e;
            if (readRow (row, e))
                library.entries.push_back (std::move (e));
            else
                ++bad;
        }
    }
    if (skipped != nullptr)
        *skipped = bad;
    return library;
}

Library Library::load (const juce::File& file, int* skipped)
{
    if (skipped != nullptr)
        *skipped = 0;
    if (!file.existsAsFile())
        return {};
    juce::var json;
    if (readJsonFile (file, json).failed())
        return {};
    return fromJson (json, skipped);
}
} // namespace sv::song::library
