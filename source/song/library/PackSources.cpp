/*
 * Decides which sample packs are on, from two lists of pack keys that mirror a JSON file. A path
 * gives its source kind, kind and pack name give the key, and packOn looks the key up; rows and
 * usable both decide through packOn. Questions read the file once and then rely on memory, while a
 * change reads it again first, edits both lists and writes them back whole.
 */
#include "song/library/PackSources.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <map>

namespace sv::song::inline library
{
PackSources::Kind PackSources::kindOf (const juce::String& path)
{
    const auto p = path.replaceCharacter ('\\', '/');
    // Tested first, so a path holding both folders counts as wavs. The slashes on both sides make
    // it match whole folder names: "D:\Splice\Kit\a.wav" is splice, "D:/MySplice/a.wav" is folder.
    if (p.containsIgnoreCase ("/WAVS/Samples/"))
        return wavs;
    if (p.containsIgnoreCase ("/Splice/"))
        return splice;
    return folder;
}

juce::String PackSources::label (const juce::String& path)
{
    switch (kindOf (path))
    {
        case wavs:
            return "wavs: ";
        case splice:
            return "splice: ";
        case folder:
            break;
    }
    return "folder: ";
}

juce::String PackSources::packKey (int kind, const juce::String& pack)
{
    return juce::String (kind) + "|" + pack;
}

void PackSources::load()
{
    if (!loaded)
        reload();
}

void PackSources::reload()
{
    loaded = true;
    // Leaves before the lists are cleared, since without a file memory is the only place the
    // switches are kept.
    if (file == juce::File())
        return;
    on.clear();
    off.clear();
    if (!file.existsAsFile())
        return;
    juce::var parsed;
    if (readJsonFile (file, parsed).failed())
        return;
    auto read = [&] (const char* key, juce::StringArray& into)
    {
        if (auto* list = parsed.getProperty (key, {}).getArray())
            for (auto& v : *list)
                into.add (v.toString());
    };
    read ("on", on);
    read ("off", off);
}

bool PackSources::packOn (int kind, const juce::String& pack)
{
    load();
    const auto key = packKey (kind, pack);
    if (off.contains (key))
        return false;
    // An unlisted pack falls to its source's default: "2|Kit" in neither list is on, "1|Kit" is
    // off until it stands in the on list.
    return kind == wavs ? on.contains (key) : true;
}

bool PackSources::setPackOn (int kind, const juce::String& pack, bool switchOn)
{
    return setPacksOn ({ { kind, pack } }, switchOn);
}

bool PackSources::setPacksOn (const std::vector<std::pair<int, juce::String>>& packs, bool switchOn)
{
    reload();
    for (const auto& [kind, pack] : packs)
    {
        const auto key = packKey (kind, pack);
        // Taken out of both lists first, so a key ends up once, in one list only.
        on.removeString (key);
        off.removeString (key);
        (switchOn ? on : off).add (key);
    }

    auto* object = new juce::DynamicObject();
    juce::var root (object);
    auto list = [] (const juce::StringArray& values)
    {
        juce::Array<juce::var> a;
        for (auto& v : values)
            a.add (v);
        return juce::var (a);
    };
    object->setProperty ("on", list (on));
    object->setProperty ("off", list (off));
    // False without a file or after a failed write, yet the lists in memory already hold the new
    // switches.
    return file != juce::File() && replaceFileAtomically (file, juce::JSON::toString (root, true) + "\r\n");
}

juce::String PackSources::fileTitle (const juce::String& path)
{
    // Not juce::File: a library index may hold paths written on another system.
    auto name = path.substring (path.lastIndexOfAnyOf ("/\\") + 1);
    // Only the last dot counts: "kick.01.wav" gives "kick.01".
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

std::vector<PackRow> PackSources::rows (const std::vector<std::pair<juce::String, juce::String>>& pathsAndPacks)
{
    load();
    std::map<std::pair<int, juce::String>, PackRow> groups; // juce::String orders by character codes
    for (auto& [path, pack] : pathsAndPacks)
    {
        auto& row = groups[{ (int) kindOf (path), pack }];
        ++row.count;
        row.names.add (fileTitle (path));
    }

    std::vector<PackRow> out;
    out.reserve (groups.size());
    for (auto& [key, row] : groups)
    {
        row.kind = key.first;
        row.pack = key.second;
        row.on = packOn (row.kind, row.pack);
        out.push_back (std::move (row));
    }
    return out;
}

Library PackSources::usable (const Library& library)
{
    load();
    Library out;
    out.entries.reserve (library.entries.size());
    for (auto& e : library.entries)
        if (packOn (kindOf (e.path), e.pack))
            out.entries.push_back (e);
    return out;
}
} // namespace sv::song::library
