#include "song/library/PackSources.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

namespace sv::song::inline library
{
PackSources::Kind PackSources::kindOf (const juce::String& path)
{
    const auto p = path.replaceCharacter ('\\', '/');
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
    if (loaded)
        return;
    loaded = true;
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
    return kind == wavs ? on.contains (key) : true;
}

bool PackSources::setPackOn (int kind, const juce::String& pack, bool switchOn)
{
    load();
    const auto key = packKey (kind, pack);
    on.removeString (key);
    off.removeString (key);
    (switchOn ? on : off).add (key);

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
    return file != juce::File() && replaceFileAtomically (file, juce::JSON::toString (root, true) + "\r\n");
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
