#pragma once

// The song's new shape from a new section order, and the note shift of a key change: pure
// functions on song values. A new bar plays a bar of the current song; every per-bar field of
// every part follows it, so the render of the new song hears each track in its new place.
//
//     auto shape = edits::arrangement (song.sections, order);
//     Song next = edits::rearranged (song, shape);

#include "song/model/ArrangeItem.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline edits
{
/** The new sections and, for every new bar, the current bar it plays. */
struct Arrangement
{
    std::vector<Section> sections;
    std::vector<int> source;      // per new bar: the current bar it plays
    std::vector<bool> inSource;   // per new bar: within its source section's own length
    std::vector<bool> sectionEnd; // per new bar: the last bar of its new section
    std::vector<int> firstUse;    // per current bar: the first new bar that plays it, -1 for none

    /** The first new bar playing a current bar; -1 when none does or the bar lies outside the song. */
    int firstUseOf (int bar) const { return bar >= 0 && bar < (int) firstUse.size() ? firstUse[(size_t) bar] : -1; }
};

/** The new sections of order over the current sections, with the bar map. Empty when either is
    empty. Section indexes are clamped, bar counts raised to 1; names of repeated sections (and of
    one made from a numbered section) get a number, "intro" and "outro" never do. */
Arrangement arrangement (const std::vector<Section>& current, const std::vector<arrange::Item>& order);

/** The part rewritten to play the arrangement's bars. */
Part rearrangedPart (const Part& part, const Arrangement& shape);

/** The song with the arrangement's sections and every part rewritten; tempo, key, title and the
    track list stay. */
Song rearranged (const Song& song, const Arrangement& shape);

/** The semitones notes move by from one key to another, in -5 ... +6; relative keys give 0. */
int keyShift (int fromKey, bool fromMinor, int toKey, bool toMinor);

/** A tempo as the sentences show it: "128" when whole, else one decimal ("127.5"). */
juce::String tempoText (double bpm);
} // namespace sv::song::edits
