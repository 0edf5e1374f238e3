#pragma once

// Parsing JSON text that comes from outside (song files, settings, app-folder files, command lines).

#include <juce_core/juce_core.h>

namespace sv::inline base
{
/** Parses a JSON object or array into the values juce::JSON::parse gives, but holds on hostile text:
    nesting deeper than maxJsonDepth is refused by the parse itself, a surrogate pair of \u escapes
    becomes the one character it stands for (half a pair becomes U+FFFD), and integers beyond 64 bits
    and absurd exponents are read as (possibly infinite) doubles. Empty text gives a void value and an
    ok result. Any thread. */
juce::Result parseJson (const juce::String& text, juce::var& out);

/** parseJson's value, void when the text is not valid JSON. */
juce::var parseJson (const juce::String& text);

/** Reads a whole file and parses it with parseJson; the result names the file when it fails. */
juce::Result readJsonFile (const juce::File& file, juce::var& out);

/** readJsonFile's value, void when the file is missing or not valid JSON. */
juce::var readJsonFile (const juce::File& file);

inline constexpr int maxJsonDepth = 256;
} // namespace sv::base
