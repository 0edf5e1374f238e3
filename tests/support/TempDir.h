#pragma once

// A scratch folder of a test's own, removed with everything in it when the test ends.

#include <juce_core/juce_core.h>

namespace svtest
{
struct TempDir
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sv-test", "");
    TempDir() { folder.createDirectory(); }
    ~TempDir() { folder.deleteRecursively(); }
    juce::File getFile() const { return folder; }
};
} // namespace svtest
