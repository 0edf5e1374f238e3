#pragma once

// The app data folder shared by every build, "settings.json" in it, and "last-song.txt": the folder of
// the song written or opened last there, the one the standalone application reopens at its start. The
// song writer and the processor's hand-over both record it through rememberLastSong, so the command
// line and the application name the same song.

#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** The app data folder: $SV_APP_FOLDER when set (a relative path counts from the working
    directory), else "Brakkensol" in the user's Music folder (~/Music or XDG_MUSIC_DIR on Linux)
    (an older "Sky Vendale" folder there is moved to that name once). Never creates it. Any thread. */
juce::File appFolder();

inline constexpr const char* lastSongFileName = "last-song.txt";

/** "last-song.txt" in folder (an app folder). Any thread. */
juce::File lastSongFile (const juce::File& folder);

/** Replaces appFolder's "last-song.txt" (atomically, creating the app folder when missing) with
    songFolder's full path and nothing else; juce::File() leaves it empty. False when it couldn't be
    written, or with no app folder. Any thread. */
bool rememberLastSong (const juce::File& appFolder, const juce::File& songFolder);

/** The stored value of key in settings.json, or fallback (also for JSON null). Any thread. */
juce::var setting (const juce::String& key, const juce::var& fallback);

/** Stores value under key in settings.json; other keys keep their values and order. Any thread. */
void setSetting (const juce::String& key, const juce::var& value);
} // namespace sv::song::files
