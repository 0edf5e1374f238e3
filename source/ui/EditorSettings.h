#pragma once

// The editor's settings ("settings.json" in the app folder), for the message thread: reads and
// writes go through here so painting and the poll never wait for the disk.

#include <juce_core/juce_core.h>

namespace sv::ui::settings
{
/** The stored value of key, or fallback when there is none. */
juce::var get (const juce::String& key, const juce::var& fallback);
/** Stores value under key. */
void set (const juce::String& key, const juce::var& value);
} // namespace sv::ui::settings
