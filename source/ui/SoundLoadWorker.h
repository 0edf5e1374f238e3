#pragma once

// Loading a sound the user picked or dropped without blocking the message thread: the file is read
// and prepared on a worker counted in the processor's jobs, and published by a posted call only
// while the processor lives and no newer load sharing the same counter has started. A file that
// can't be used changes nothing. Message thread.

#include "song/library/VocalChopLoad.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SkyvendaleProcessor;

namespace sv::ui
{
enum class SoundKind
{
    userSample,        // the live instrument's own sample ("Your Sample")
    samplerInstrument, // the sampler's velocity layers (a one-shot across the keyboard)
    vocalChops         // the sampler's chops, one syllable on each key from C3
};

struct SoundRequest
{
    SoundKind kind = SoundKind::userSample;
    juce::File file;
    std::optional<sv::song::ChopKey> key; // vocal chops: the open song's key to tune to first
    bool samplerOffFirst = false;         // a user sample: the sampler goes off once the sample was read
};

struct SoundLoaded
{
    SoundKind kind = SoundKind::userSample;
    bool loaded = false;
    int chops = 0; // vocal chops: how many were put on the keys
};

/** The calls of one requester, counted so only the newest publishes. */
using LoadCalls = std::shared_ptr<std::atomic<unsigned>>;

/** Reads and prepares the request's file on a worker, then publishes it and calls done (both on
    the message thread) unless the processor is gone or a newer call on calls has started. done
    runs for a failed read too (loaded false); an exception from it is reported, never thrown on. */
void loadSoundOnWorker (SkyvendaleProcessor& processor, SoundRequest request, const LoadCalls& calls,
                        std::function<void (const SoundLoaded&)> done);

/** Sets "keymode" to Play in one change gesture, as a user would, after a sampler sound loaded.
    Message thread. */
void keyModeToPlay (SkyvendaleProcessor& processor);
} // namespace sv::ui
