// Entry points whose bodies come with the library scan, the recent-notes file and take recording.
// Until then they do nothing, so their callers can already be wired.
#include "plugin/SkyvendaleProcessor.h"

void SkyvendaleProcessor::rescanLibrary() {}

juce::File SkyvendaleProcessor::exportRecentNotes()
{
    return {};
}

void SkyvendaleProcessor::stopRecording() {}
