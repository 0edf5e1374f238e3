#pragma once

// The one-off workers' rules: a worker is counted in the processor's job counter from before its
// launch to its last step, so the destructor waits for it; what it hands back runs as a posted call
// on the message thread, which does nothing once the processor is gone.

#include "plugin/SkyvendaleProcessor.h"

#include <functional>

namespace sv::plugin
{
/** Runs work on a new thread counted in processor.jobs; an exception it throws ends it quietly.
    False when no thread could be started (work never runs). Message thread. */
bool launchCounted (SkyvendaleProcessor& processor, std::function<void()> work);

/** Posts step to the message thread; it runs only while the processor lives. Any thread. */
void postToProcessor (SkyvendaleProcessor& processor, std::function<void (SkyvendaleProcessor&)> step);

/** Posts text to the processor's onMessage, when one is set by then. Any thread. */
void tellUser (SkyvendaleProcessor& processor, const juce::String& text);
} // namespace sv::plugin
