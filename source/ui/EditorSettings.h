#pragma once

// The editor's settings ("settings.json" in the app folder), for the message thread: reads and
// writes go through here so painting and the poll never wait for the disk. While an editor is open
// they work on an in-memory copy, loaded when the first editor opens; a write changes the copy at
// once and a background writer applies it to the file, in order. The writer also re-reads the file
// when it changed elsewhere (about once a second), and stops with the last editor after a bounded
// flush. With no editor open both go straight to the file.

#include <juce_core/juce_core.h>

namespace sv::ui::settings
{
/** The stored value of key, or fallback when there is none (also for JSON null). Message thread. */
juce::var get (const juce::String& key, const juce::var& fallback);
/** Stores value under key. Message thread. */
void set (const juce::String& key, const juce::var& value);

/** Waits up to timeoutMs for the writer to apply every write made so far; true when it did. Any
    thread but the writer's. */
bool flush (int timeoutMs);

/** Held by each open editor: the first loads the copy and starts the writer, the last flushes
    (for at most flushBoundMs) and stops it. Message thread. */
class InUse
{
public:
    static constexpr int flushBoundMs = 2000;
    InUse();
    ~InUse();
    JUCE_DECLARE_NON_COPYABLE (InUse)
};
} // namespace sv::ui::settings
