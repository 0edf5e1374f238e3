/*
 * Checks the settings store and the choice of the app folder that holds it. Environment variables
 * point the code at temporary folders, and each helper restores or deletes what it changed when
 * its scope ends. The settings tests write through setSetting, read back through setting and look
 * at settings.json on disk. The folder tests call appFolder with different environments. The
 * environment is shared by the whole process, so these tests cannot run side by side in threads.
 */
#include "song/files/AppFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
/** Sets or unsets an environment variable for the life of the object. */
struct EnvOverride
{
    EnvOverride (const char* name, const juce::String& value) : name (name)
    {
        // The old value is copied before the variable changes, since setenv may invalidate the
        // pointer getenv returned.
        if (auto* old = std::getenv (name))
            previous = juce::String (juce::CharPointer_UTF8 (old)), hadValue = true;
        // An empty value means unset, so this helper cannot set a variable to an empty string.
        if (value.isEmpty())
            ::unsetenv (name);
        else
            ::setenv (name, value.toRawUTF8(), 1);
    }
    ~EnvOverride()
    {
        if (hadValue)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    // Only the pointer is kept and the destructor uses it, so the name must outlive the object, as
    // string literals do.
    const char* name;
    juce::String previous;
    // Tells a variable that was unset from one that was set but empty, so each is restored as it
    // was.
    bool hadValue = false;
};

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-settings-" + juce::Uuid().toString());
};

// The order of the members matters: app reads temp's path when it is built, and on the way out the
// variable is restored before the folder is deleted.
struct Settings : ::testing::Test
{
    TempFolder temp;
    EnvOverride app{ "SV_APP_FOLDER", temp.folder.getFullPathName() };
    juce::File file() const { return temp.folder.getChildFile ("settings.json"); }
};
} // namespace

TEST_F (Settings, StoresAndReadsValuesOfEveryKind)
{
    EXPECT_EQ (sv::song::appFolder(), temp.folder);
    // Nothing has been written yet, so the fallback comes back.
    EXPECT_EQ ((int) sv::song::setting ("uiScale", 7), 7);
    sv::song::setSetting ("uiScale", 1.25);
    sv::song::setSetting ("voice", "alto");
    sv::song::setSetting ("hiddenVoices", juce::Array<juce::var>{ 1, 2 });
    sv::song::setSetting ("nothing", juce::var());
    sv::song::setSetting ("uiScale", 1.5); // an existing key keeps its place

    EXPECT_EQ ((double) sv::song::setting ("uiScale", 0), 1.5);
    EXPECT_EQ (sv::song::setting ("voice", {}).toString(), "alto");
    EXPECT_EQ (sv::song::setting ("hiddenVoices", {}).size(), 2);
    EXPECT_EQ ((int) sv::song::setting ("nothing", 9), 9); // JSON null reads as the fallback

    auto text = file().loadFileAsString();
    // uiScale was set again after voice was added. Removing and appending it would have put it
    // behind voice.
    EXPECT_LT (text.indexOf ("uiScale"), text.indexOf ("voice"));
    EXPECT_TRUE (text.contains ("\r\n"));
}

TEST_F (Settings, KeysSetFromTwoThreadsAtOnceAreAllKept)
{
    // Each setSetting reads the file, changes one key and writes the whole file back. Unless those
    // steps are done as one, a thread could write back an old copy and lose the other's key.
    // Different prefixes keep the 80 keys distinct.
    constexpr int perThread = 40;
    auto writer = [] (const char* prefix)
    {
        for (int i = 0; i < perThread; ++i)
            sv::song::setSetting (juce::String (prefix) + juce::String (i), i);
    };
    std::thread a (writer, "a"), b (writer, "b");
    a.join();
    b.join();
    for (int i = 0; i < perThread; ++i)
    {
        EXPECT_EQ ((int) sv::song::setting ("a" + juce::String (i), -1), i);
        EXPECT_EQ ((int) sv::song::setting ("b" + juce::String (i), -1), i);
    }
}

TEST_F (Settings, BrokenOrArrayFileGivesFallbackAndIsKeptBeforeRewrite)
{
    // Truncated JSON, valid JSON that is not an object, and an empty file all count as broken.
    for (auto* content : { "{\"uiScale\": 2, ", "[1, 2, 3]", "\"just text\"", "" })
    {
        ASSERT_TRUE (file().replaceWithText (content));
        EXPECT_EQ ((int) sv::song::setting ("uiScale", 5), 5) << content;
        sv::song::setSetting ("tourDone", true);
        EXPECT_TRUE ((bool) sv::song::setting ("tourDone", false)) << content;
        auto backup = temp.folder.getChildFile ("settings.json.bak");
        // An empty file holds nothing worth keeping, so no backup is expected for it.
        if (juce::String (content).isNotEmpty())
            EXPECT_EQ (backup.loadFileAsString(), content);
        else
            EXPECT_FALSE (backup.existsAsFile());
        // Without this the backup of the previous round would still be there and fail the empty
        // case.
        backup.deleteFile();
    }
}

TEST (AppFolder, RelativeAppFolderIsTakenFromTheWorkingDirectory)
{
    EnvOverride app ("SV_APP_FOLDER", "some/where");
    EXPECT_EQ (sv::song::appFolder(), juce::File::getCurrentWorkingDirectory().getChildFile ("some/where"));
}

TEST (AppFolder, OlderFolderInTheMusicFolderIsMovedOnce)
{
    // Without SV_APP_FOLDER the folder lies in ~/Music (no user-dirs.dirs in this home).
    TempFolder home;
    // A value from the surrounding environment would take precedence and hide the Music folder, so
    // it is unset first.
    EnvOverride noApp ("SV_APP_FOLDER", {});
    EnvOverride homeVar ("HOME", home.folder.getFullPathName());
    auto music = home.folder.getChildFile ("Music");
    auto newer = music.getChildFile ("Brakkensol");
    auto older = music.getChildFile ("Sky Vendale");

    // neither: the path is given and nothing is created
    EXPECT_EQ (sv::song::appFolder(), newer);
    EXPECT_FALSE (newer.exists());

    // only the older one: moved with its contents
    ASSERT_TRUE (older.getChildFile ("Songs/one/song.json").create().wasOk());
    // The call itself does the move. It also leaves newer in place, which the next step relies on.
    EXPECT_EQ (sv::song::appFolder(), newer);
    EXPECT_TRUE (newer.getChildFile ("Songs/one/song.json").existsAsFile());
    EXPECT_FALSE (older.exists());

    // both: nothing moves
    ASSERT_TRUE (older.getChildFile ("keep.txt").create().wasOk());
    EXPECT_EQ (sv::song::appFolder(), newer);
    EXPECT_TRUE (older.getChildFile ("keep.txt").existsAsFile());
    EXPECT_FALSE (newer.getChildFile ("keep.txt").exists());
}
