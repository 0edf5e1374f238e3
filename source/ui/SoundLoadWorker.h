#pragma once

// Loading a sound the user picked or dropped without blocking the message thread: the file is read
// and prepared on a worker counted in the processor's jobs, and published by a posted call only
// while the processor lives and no newer load sharing the same counter has started. A file that
// can't be used changes nothing. Message thread.

#include "ui/pages/common/SoundLoad.h"

#include <juce_core/juce_core.h>

#include <functional>

class SkyvendaleProcessor;

namespace sv::ui
{
/** Reads and prepares the request's file on a worker, then publishes it and calls done (both on
    the message thread) unless the processor is gone or a newer call on calls has started. done
    runs for a failed read too (loaded false); an exception from it is reported, never thrown on. */
void loadSoundOnWorker (SkyvendaleProcessor& processor, SoundRequest request, const LoadCalls& calls,
                        std::function<void (const SoundLoaded&)> done);

/** Ends a voice capture's take on a worker: judges its length and level (standalone: the sentence
    names the standalone's audio settings), normalises and saves it in the app folder's
    "Recordings", cuts it into chops and puts them on the sampler (with "keymode" to Play when there
    are any) unless a newer call on calls has started by then (the take stays saved). told gets the
    page's sentence on the message thread, while the processor lives. Message thread. */
void chopTakeOnWorker (SkyvendaleProcessor& processor, VoiceTake take, bool standalone, const LoadCalls& calls,
                       std::function<void (const juce::String&)> told);

/** Sets "keymode" to Play in one change gesture, as a user would, after a sampler sound loaded.
    Message thread. */
void keyModeToPlay (SkyvendaleProcessor& processor);
} // namespace sv::ui
