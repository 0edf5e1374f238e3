// Entry points whose bodies come with the library scan.
// Until then they do nothing, so their callers can already be wired.
#include "plugin/SkyvendaleProcessor.h"

void SkyvendaleProcessor::rescanLibrary() {}
