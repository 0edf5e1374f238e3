#pragma once

// The JSON object form of the grains settings: the one form used by presets, the plug-in state and
// a song part's grain settings. Off the audio thread only (it builds objects and strings).

#include "audio/grains/GrainSettings.h"

namespace sv::grains
{
/** A new object with the 22 keys of the settings, in record order. Any thread. */
juce::var toVar (const Settings& settings);

/** Reads the object form forgivingly: starts from the defaults and reads every key present; values
    of another type are converted as juce::var converts them; short arrays keep the defaults; only
    mode, chops, clock and env are clamped. Anything that is not an object gives the defaults.
    Never fails. Any thread. */
Settings fromVar (const juce::var& value);
} // namespace sv::grains
