// Entry points whose bodies come with the library scan and take recording.
// Until then they do nothing, so their callers can already be wired.
#include "plugin/SkyvendaleProcessor.h"

void SkyvendaleProcessor::rescanLibrary() {}

void SkyvendaleProcessor::stopRecording() {}
