/*
 * Picks the demo's output folder and empties it, refusing any path where that could remove
 * something else. The checks run from the path itself to the folder's contents, and each refusal
 * returns no folder with a reason that ends up in one message.
 */
#include "ui/demo/CaptureFolder.h"

namespace sv::demo
{
bool isCaptureFile (const juce::String& name)
{
    if (name == "audio.wav" || name == "capture.json")
        return true;
    if (name.startsWith ("snap-") && name.endsWith (".png"))
        return true;
    // "12.jpg" leaves "12"; a bare ".jpg" leaves nothing and is not a capture file.
    const auto stem = name.dropLastCharacters (4);
    return name.endsWith (".jpg") && stem.isNotEmpty() && stem.containsOnly ("0123456789");
}

CaptureFolder prepareCaptureFolder (const juce::String& value, const juce::File& cwd, const juce::Array<juce::File>& keep)
{
    if (value.trim().isEmpty())
        return {};
    const auto folder = cwd.getChildFile (value);
    const auto refuse = [&folder] (const juce::String& why) {
        return CaptureFolder{ {}, "demo: capture folder " + folder.getFullPathName() + " " + why + ", running without capture" };
    };

    if (folder == juce::File ("/") || folder.getParentDirectory() == folder)
        return refuse ("is the root");
    // Empty entries in keep are skipped. A folder inside a kept one is allowed, a parent of one is
    // not.
    for (const auto& kept : keep)
        if (kept != juce::File() && (folder == kept || kept.isAChildOf (folder)))
            return refuse ("is or holds " + kept.getFullPathName());
    if (folder.existsAsFile())
        return refuse ("is a file");

    if (folder.isDirectory())
    {
        const auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
        // Every entry is checked before the first is deleted, so a refusal here leaves the folder
        // untouched.
        for (const auto& entry : entries)
            if (entry.isDirectory() || !isCaptureFile (entry.getFileName()))
                return refuse ("holds other files (" + entry.getFileName() + ")");
        for (const auto& entry : entries)
            if (!entry.deleteFile())
                return refuse ("can't be emptied (" + entry.getFileName() + ")");
    }
    else if (!folder.createDirectory())
    {
        return refuse ("can't be made");
    }
    return { folder, {} };
}
} // namespace sv::demo
