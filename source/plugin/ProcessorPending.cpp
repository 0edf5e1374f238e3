// An entry point whose body comes with take recording. Until then it does nothing, so its callers
// can already be wired.
#include "plugin/SkyvendaleProcessor.h"

void SkyvendaleProcessor::stopRecording() {}
