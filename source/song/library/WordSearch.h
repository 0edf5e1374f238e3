#pragma once

// Finding library sounds from the words the user types: the search words of a text (moods widened
// into kindred words), the instrument kinds it names, and the pitched one-shots that fit it. Any
// thread; the one-shot search reads sample files.

#include "song/library/Library.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline library
{
/** The words of a text to search names with: lower case, split at spaces, commas, full stops,
    hyphens and slashes, filler words dropped, each mood word followed by its kindred words; no
    word twice, in the order found. */
juce::StringArray searchWords (const juce::String& text);

/** The loop kinds the text names by instrument words (letter case ignored, found anywhere in the
    text), in the order of the word groups; a kind may appear twice. */
std::vector<LoopKind> kindsInWords (const juce::String& text);

/** Up to `most` paths of pitched one-shots in `usable` that fit the words, best first, each heard
    to play one clear note. Names holding a phrase word are skipped; at most 40 files are opened,
    2 seconds of each. random breaks ties between equally fitting names. */
juce::StringArray oneShotsFor (const Library& usable, const juce::String& words, int most, juce::Random& random);
} // namespace sv::song::library
