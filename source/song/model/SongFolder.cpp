/*
 * Reads and writes a song's JSON in two layouts: the bare song value, or one kept under "song"
 * among other keys. Loading parses the file, picks out the song value, converts it and only then
 * resolves its paths; saving turns paths and then the song back into JSON. The outer object that
 * loadSong hands out can be given to saveSong, which carries its other keys over.
 */
#include "song/model/SongFolder.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/model/SongFile.h"
#include "song/model/SongPaths.h"

#include <filesystem>

namespace sv::song::inline model::file
{
juce::File songFileFor (const juce::File& fileOrFolder)
{
    return fileOrFolder.isDirectory() ? fileOrFolder.getChildFile (songFileName) : fileOrFolder;
}

juce::var songValueOf (const juce::var& fileValue, bool& wrapped)
{
    wrapped = false;
    if (auto* o = fileValue.getDynamicObject())
    {
        // A bare song has "parts" of its own; a song folder's file keeps the song under "song".
        if (!o->hasProperty ("parts") && o->getProperty ("song").getDynamicObject() != nullptr)
        {
            wrapped = true;
            return o->getProperty ("song");
        }
    }
    return fileValue;
}

juce::Result loadSong (const juce::File& fileOrFolder, Song& out, juce::var* wrapper)
{
    auto file = songFileFor (fileOrFolder);
    juce::var parsed;
    auto result = readJsonFile (file, parsed);
    if (result.failed())
        return result;

    bool wrapped = false;
    auto value = songValueOf (parsed, wrapped);
    // Filled before the song is converted, so the caller has it even when readSong fails. When the
    // file itself can't be read, it stays untouched.
    if (wrapper != nullptr)
        *wrapper = wrapped ? parsed : juce::var();
    result = readSong (value, out);
    if (result.wasOk())
        resolvePaths (out, file.getParentDirectory(), wrapped ? savedFolderOf (parsed) : juce::File());
    return result;
}

bool saveSong (const juce::File& file, const Song& song, const juce::var& wrapper)
{
    // storePaths rewrites paths in place, so it works on a copy and the caller's song keeps its
    // own.
    auto stored = song;
    storePaths (stored, file.getParentDirectory());
    auto value = songToVar (stored);
    if (auto* outer = wrapper.getDynamicObject())
    {
        // A var shares its object by reference; setting "song" without the clone would change the
        // caller's wrapper.
        auto copy = outer->clone();
        copy->setProperty ("song", value);
        return writeJsonFile (file, juce::var (copy.get()));
    }
    return writeJsonFile (file, value);
}

bool isSameFolder (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;
    if (a.getFullPathName() == b.getFullPathName())
        return true;
    std::error_code error;
    return std::filesystem::equivalent (std::filesystem::path (a.getFullPathName().toRawUTF8()),
                                        std::filesystem::path (b.getFullPathName().toRawUTF8()), error) &&
           !error;
}
} // namespace sv::song::model::file
