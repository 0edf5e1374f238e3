#pragma once

// Every file the program writes goes through replaceFileAtomically, and every file name made from
// user or outside text goes through safeFileName.

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::inline base
{
/** Writes data to a temporary file beside target and renames it over target, so a crash or a full
    disk never leaves a half-written file. Creates missing parent folders. Returns false (and leaves
    target as it was) when anything fails. Any thread. */
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
bool replaceFileAtomically (const juce::File& target, const juce::String& text);

/** The same for large files written piece by piece: `write` fills the temporary file it is given
    (it need not hold everything in memory first) and answers whether it succeeded; only then does
    the temporary replace target. Any thread. */
bool replaceFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

/** Writes a JSON value as multi-line text with CR LF line ends, atomically. Non-finite numbers are
    written as 0 so that every reader accepts the file. */
bool writeJsonFile (const juce::File& target, const juce::var& value);

/** A copy of value with every non-finite double replaced by 0 (recursively). */
juce::var finiteJson (const juce::var& value);

/** Turns outside text into one safe file-name component: no path separators, no "." or "..",
    no control or reserved characters, at most maxLength characters. Never empty: returns fallback
    when nothing is left. */
juce::String safeFileName (const juce::String& text, const juce::String& fallback = "untitled", int maxLength = 120);
} // namespace sv::base
