#pragma once

// Finding library sounds from the words the user types: the search words of a text (moods widened
// into kindred words), the instrument kinds it names, and the pitched one-shots that fit it. Any
// thread; the one-shot search reads sample files.

#include "song/library/Library.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace sv::song::inline library
{
/** The words of a text to search names with: lower case, split at spaces, commas, full stops,
    hyphens and slashes, filler words dropped, each mood word followed by its kindred words; no
    word twice, in the order found. */
juce::StringArray searchWords (const juce::String& text);

/** Up to limit paths of usable's entries whose lower-case file name (without extension) + " " + pack
    holds the most search words of the text, counting words of 2 or more characters found anywhere
    in it; an entry holding none is left out, and a text without search words keeps every entry.
    Equal counts keep library order. */
juce::StringArray searchLibraryNames (const Library& usable, const juce::String& text, int limit);

/** The loop kinds the text names by instrument words (letter case ignored, found anywhere in the
    text), in the order of the word groups; a kind may appear twice. */
std::vector<LoopKind> kindsInWords (const juce::String& text);

/** Up to `most` paths of pitched one-shots in `usable` that fit the words, best first, each heard
    to play one clear note. Names holding a phrase word are skipped; at most 40 files are opened,
    2 seconds of each. random breaks ties between equally fitting names. */
juce::StringArray oneShotsFor (const Library& usable, const juce::String& words, int most, juce::Random& random);

/** Up to 8 paths of one-shots in `usable` that could play a song's hook (bass false: pitched
    shots, a tonal word in the name helps) or its 808 (bass true: 808s, and pitched shots named
    "808" or "bass"); shots from the song's own packs come first. The same seed and library give
    the same list. At most 60 files are opened, 1.5 seconds of each; opened (optional) counts them. */
juce::StringArray oneShotsFor (const Library& usable, const Song& song, bool bass, juce::uint32 seed, int* opened = nullptr);

/** (score, path) pairs of candidates, highest score first: the one order of every sample picker. */
void sortByScore (std::vector<std::pair<double, juce::String>>& candidates);

/** The words of a file name as the vocal-chop search compares them: lower case, split at spaces,
    - . ( ) [ ] & , and "_", no empty words. */
juce::StringArray chopNameWords (const juce::String& fileName);

/** True when a track's name says it is a sung or played line (vocal, voice, vox, hum, sing, lead,
    flute, sax, trumpet, whistle; any case). */
bool isMelodicSource (const juce::String& trackName);
} // namespace sv::song::library
