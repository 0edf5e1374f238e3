#pragma once

// The user's grains presets: one JSON file each, directly in the app folder's "Grains presets".
// They read and write files: the calling thread waits for the disk.

#include "audio/grains/GrainSettings.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** The presets folder inside appFolder. Any thread. */
juce::File grainPresetFolder (const juce::File& appFolder);

/** Every "*.json" directly in folder (hidden ones too), by full path ignoring case; none when the
    folder is missing. Reads the folder only, no file. Any thread. */
juce::Array<juce::File> userPresetFiles (const juce::File& folder);

struct UserPreset
{
    sv::grains::Settings settings; // the defaults when the file can't be read
    juce::String name;             // its "name", else the file name without extension
    bool readable = false;         // the file held a JSON object
};

/** Reads a preset file whole; a missing, unreadable or non-object file gives the defaults under the
    file's own name. Any thread. */
UserPreset readUserPreset (const juce::File& file);

/** The name a typed text saves under: trimmed, with what file systems forbid taken out, trimmed
    again; empty when nothing usable is left. Any thread. */
juce::String userPresetName (const juce::String& typed);

/** Writes settings as name + ".json" in folder (made when missing), replacing one of that name:
    the settings' object with "name" last, multi-line, CR LF. False when it can't be written. Any thread. */
bool writeUserPreset (const juce::File& folder, const juce::String& name, const sv::grains::Settings& settings);
} // namespace sv::song::files
