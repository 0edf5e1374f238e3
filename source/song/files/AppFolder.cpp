#include "song/files/AppFolder.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <mutex>

namespace sv::song::inline files
{
namespace
{
    juce::File settingsFile()
    {
        return appFolder().getChildFile ("settings.json");
    }

    // Serialises read-modify-write of the settings file within this process, so two keys set from
    // two threads at once are both kept.
    std::mutex& settingsLock()
    {
        static std::mutex lock;
        return lock;
    }

    juce::var readSettings (const juce::File& file)
    {
        juce::var parsed;
        if (parseJson (file.loadFileAsString(), parsed).failed())
            return {};
        return parsed;
    }
} // namespace

juce::File appFolder()
{
    auto env = juce::SystemStats::getEnvironmentVariable ("SV_APP_FOLDER", {});
    if (env.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (env); // a relative path is taken from here

    auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    auto folder = music.getChildFile ("Brakkensol");
    if (!folder.exists())
    {
        auto older = music.getChildFile ("Sky Vendale");
        if (older.isDirectory())
            older.moveFileTo (folder);
    }
    return folder;
}

juce::File lastSongFile (const juce::File& folder)
{
    return folder.getChildFile (lastSongFileName);
}

bool rememberLastSong (const juce::File& appFolder, const juce::File& songFolder)
{
    if (appFolder == juce::File())
        return false;
    return replaceFileAtomically (lastSongFile (appFolder), songFolder.getFullPathName());
}

juce::var setting (const juce::String& key, const juce::var& fallback)
{
    std::lock_guard guard (settingsLock());
    auto parsed = readSettings (settingsFile());
    if (auto* object = parsed.getDynamicObject())
        if (object->hasProperty (key) && !object->getProperty (key).isVoid())
            return object->getProperty (key);
    return fallback;
}

void setSetting (const juce::String& key, const juce::var& value)
{
    std::lock_guard guard (settingsLock());
    auto file = settingsFile();
    auto parsed = readSettings (file);
    if (parsed.getDynamicObject() == nullptr)
    {
        // Never lose what the user had: an unreadable file is kept beside the new one.
        if (file.existsAsFile() && file.getSize() > 0)
            file.copyFileTo (file.withFileExtension ("json.bak"));
        parsed = juce::var (new juce::DynamicObject());
    }
    parsed.getDynamicObject()->setProperty (key, value);
    writeJsonFile (file, parsed);
}
} // namespace sv::song::files
