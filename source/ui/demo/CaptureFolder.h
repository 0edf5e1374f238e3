#pragma once

// The capture folder the scripted demo writes into. It is emptied, never deleted: only the files a
// capture writes are removed, and a folder that holds anything else is left alone.

#include <juce_core/juce_core.h>

namespace sv::demo
{
struct CaptureFolder
{
    juce::File folder;   // none when the demo runs without capture
    juce::String reason; // why there is none (empty when SV_CAPTURE_DIR was unset or empty)
};

/** Whether name is a file a capture writes: a numbered frame ("12.jpg"), "snap-*.png", "audio.wav"
    or "capture.json". */
bool isCaptureFile (const juce::String& name);

/** Chooses and empties the capture folder named by value (SV_CAPTURE_DIR; relative to cwd). Refused:
    the file system's root, any of keep (the home and app folders) and their ancestors, a path that is a
    file, and a folder holding anything a capture doesn't write; those and a folder that can't be made
    give no folder and a reason. Otherwise the folder exists afterwards, without capture files. */
CaptureFolder prepareCaptureFolder (const juce::String& value, const juce::File& cwd, const juce::Array<juce::File>& keep);
} // namespace sv::demo
