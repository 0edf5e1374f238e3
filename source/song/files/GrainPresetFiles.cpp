#include "song/files/GrainPresetFiles.h"

#include "audio/grains/GrainSettingsJson.h"
#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <algorithm>

namespace sv::song::inline files
{
juce::File grainPresetFolder (const juce::File& appFolder)
{
    return appFolder.getChildFile ("Grains presets");
}

juce::Array<juce::File> userPresetFiles (const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json"); // hidden files too
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

UserPreset readUserPreset (const juce::File& file)
{
    UserPreset preset;
    preset.name = file.getFileNameWithoutExtension();
    juce::var value;
    // An array counts as an object to the framework; a preset is only an object.
    if (!file.existsAsFile() || readJsonFile (file, value).failed() || value.getDynamicObject() == nullptr || value.isArray())
        return preset;
    preset.readable = true;
    preset.settings = sv::grains::fromVar (value);
    if (const auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty ("name"))
        preset.name = value["name"].toString();
    return preset;
}

juce::String userPresetName (const juce::String& typed)
{
    // The framework takes out what file systems forbid; the sanitiser then what it still lets
    // through (control characters, leading dots, a leading "~").
    return safeFileName (juce::File::createLegalFileName (typed.trim()).trim(), {});
}

bool writeUserPreset (const juce::File& folder, const juce::String& name, const sv::grains::Settings& settings)
{
    if (name.isEmpty() || (!folder.isDirectory() && !folder.createDirectory()))
        return false;
    auto value = sv::grains::toVar (settings);
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;
    object->removeProperty ("name");
    object->setProperty ("name", name);
    return writeJsonFile (folder.getChildFile (name + ".json"), value);
}
} // namespace sv::song::files
