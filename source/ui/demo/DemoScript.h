#pragma once

// The scripted demo's text rules, free of any window: splitting a line into words, reading numbers,
// the "type" expansion, the glide's easing and the snapshot names and widths.

#include <juce_core/juce_core.h>

namespace sv::demo
{
/** Scripts larger than this are refused (read as empty). */
constexpr juce::int64 maxScriptBytes = 1024 * 1024;

/** The script file split into lines; an empty list (and a "demo: " line on stderr) when it is missing,
    unreadable or larger than maxScriptBytes. A relative path counts from the working directory. */
juce::StringArray readScript (const juce::String& path);

/** A line's words, split at every single space: two spaces in a row give an empty word. */
juce::StringArray wordsOf (const juce::String& line);

/** The decimal number at the start of word index of words; 0 when missing or not a number. */
double numberAt (const juce::StringArray& words, int index);

/** The integer at the start of word index of words; 0 when missing or not a number. */
int integerAt (const juce::StringArray& words, int index);

/** What follows "command " on line ("type hi" gives "hi"); empty when nothing follows. */
juce::String restOf (const juce::String& line, const juce::String& command);

/** The lines "type" inserts for text: "char " + each character (a space as "<space>"), each followed
    by "wait 35", in reading order. */
juce::StringArray typedLines (const juce::String& text);

/** The glide's ease in and out over t in 0..1: 4t^3 below 0.5, else 1 - (2 - 2t)^3 / 2. */
double ease (double t);

/** "snap-" + name without the characters outside a-z, 0-9, "-" and "_", + ".png". */
juce::String snapFileName (const juce::String& name);

/** The snapshot width from SV_SNAP_WIDTH's value: 5272 when unset (nullptr), else the integer clamped
    to 640..12000 (empty or not a number: 640). */
int snapWidthFrom (const char* value);

/** The frame width from SV_CAPTURE_WIDTH's value: 2240 when unset (nullptr), else 640 to 12000 (a typo must
    not allocate gigabytes every frame). */
int captureWidthFrom (const char* value);
} // namespace sv::demo
