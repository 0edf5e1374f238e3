#pragma once

// Parsing JSON text that comes from outside (song files, settings, command lines).

#include <juce_core/juce_core.h>

namespace sv::inline base
{
/** Parses a JSON object or array. Unlike a bare juce::JSON::parse, it also copes with hostile text:
    integer literals too long for 64 bits and absurd exponents are read as (possibly infinite)
    doubles, and nesting deeper than maxJsonDepth is refused instead of overflowing the stack.
    Empty text gives a void value and an ok result. Any thread. */
juce::Result parseJson (const juce::String& text, juce::var& out);

/** Reads a whole file and parses it with parseJson; the result names the file when it fails. */
juce::Result readJsonFile (const juce::File& file, juce::var& out);

inline constexpr int maxJsonDepth = 256;
} // namespace sv::base
