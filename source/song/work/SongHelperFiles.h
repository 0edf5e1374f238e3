#pragma once

// The DAW helper files: a Max for Live device, "Brakkensol Song Helper.amxd", and the script it
// runs, "sv_helper.js". Dropped on a Live track the device sets Live's tempo, places a locator per
// song section and keeps them in step with "latest-song.json"; in Live 12 it can also build the
// song as Live tracks. The files depend only on the app folder and the documents folder.

#include <juce_core/juce_core.h>

namespace sv::song::inline work
{
inline constexpr const char* songHelperFolderName = "Ableton Helper";
inline constexpr const char* songHelperScriptName = "sv_helper.js";
inline constexpr const char* songHelperDeviceName = "Brakkensol Song Helper.amxd";

/** The script with "@POSIX@" where the song file's path goes. */
const char* songHelperScriptTemplate();

/** The device's patcher text (Max's JSON form). */
const char* songHelperPatcher();

/** text as the inside of a JavaScript string literal: backslash, double quote, control characters,
    U+2028 and U+2029 escaped; anything else as it is. */
juce::String javaScriptEscaped (const juce::String& text);

/** The script reading latestSong, with CR LF line ends. */
juce::String songHelperScript (const juce::File& latestSong);

/** The device file's bytes: the "ampf" header, the "meta" chunk and the "ptch" chunk holding the
    patcher text and a zero byte, integers 32-bit little-endian. */
juce::MemoryBlock songHelperDevice();

/** The user's documents folder: $SV_DOCUMENTS_FOLDER when it is an absolute path (tests point it
    at a temporary folder), else the platform's. Any thread. */
juce::File documentsFolder();

/** What one install wrote. */
struct SongHelperInstall
{
    juce::File device;               // the device file, written or not
    juce::Array<juce::File> scripts; // the script files written
    int patcherBytes = 0;            // N, the patcher text's length in UTF-8 bytes
};

/** Writes the script into appFolder / "Ableton Helper", then into documents / "Max 8" / "Library"
    and "Max 9" / "Library" where those folders exist or can be made, then the device into
    "Ableton Helper". A file that cannot be written is skipped. Any thread. */
SongHelperInstall installSongHelperFiles (const juce::File& appFolder, const juce::File& documents);
} // namespace sv::song::work
