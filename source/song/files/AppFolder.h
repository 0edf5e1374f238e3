#pragma once

// The app data folder shared by every build, and "settings.json" in it.

#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** The app data folder: $SV_APP_FOLDER when set (a relative path counts from the working
    directory), else "Brakkensol" in the user's Music folder (~/Music or XDG_MUSIC_DIR on Linux)
    (an older "Sky Vendale" folder there is moved to that name once). Never creates it. Any thread. */
juce::File appFolder();

/** The stored value of key in settings.json, or fallback (also for JSON null). Any thread. */
juce::var setting (const juce::String& key, const juce::var& fallback);

/** Stores value under key in settings.json; other keys keep their values and order. Any thread. */
void setSetting (const juce::String& key, const juce::var& value);
} // namespace sv::song::files
