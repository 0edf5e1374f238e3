#pragma once

// svhost run --open DIR --collect SECONDS [--sing SECTION]: Draw & sing's collector of drawn melodies
// ticked every 33 ms against the voice helper named by SV_VOICE_HELPER_FILE, as the editor's poll
// ticks it, with no editor.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** With sing >= 0, first sends that section of the open song (words "la") tagged as a drawn melody.
    Then ticks a collector for seconds; per second its status and lanes, then the song's track list
    and the takes recorded by token. Message thread. */
juce::var collectDrawn (SkyvendaleProcessor& processor, double seconds, int sing);
} // namespace svhost
