#pragma once

// A scratch folder of its own for a benchmark that writes songs, removed when it goes.

#include <juce_core/juce_core.h>

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
};
