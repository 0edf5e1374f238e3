#pragma once

// The layer popup's rules: its kinds and the library loops that stand in for each, what a new layer
// can play, the span and the card's second line, the kind buttons' rows and the loop a flip takes.
// Pure functions of their arguments.

#include "song/library/LibraryEntry.h"
#include "song/model/Song.h"
#include "song/model/TrackInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ai
{
/** One row of the kinds table. */
struct LayerKind
{
    const char* label;
    const char* id;
};
inline constexpr LayerKind layerKinds[] = {
    { "Drums", "drums" },
    { "Bass", "bass" },
    { "Guitar", "guitar" },
    { "Keys", "keyboard" },
    { "Strings", "strings" },
    { "Synth", "synth" },
    { "Brass", "brass" },
    { "Woodwinds", "woodwinds" },
    { "Percussion", "percussion" },
    { "FX", "fx" },
    { "Backing vocals", "backing_vocals" },
};

/** The library's loop kinds that may stand in for a layer kind, in order; any other id gives "other". */
std::vector<sv::song::LoopKind> flipKindsFor (const juce::String& id);

/** The library loops of those kinds that fit the song's tempo (0 for a kind outside counts). */
int loopCountOf (const std::vector<sv::song::LoopKind>& kinds, const std::vector<int>& counts);

/** The first of kinds with a loop, or none. */
sv::song::LoopKind firstLoopKind (const std::vector<sv::song::LoopKind>& kinds, const std::vector<int>& counts);

/** What a new sound may play: id 1 a new part, 100 + i the notes of track i, with the one chosen
    first (the first keys-like track, else 1). */
struct NotesSources
{
    struct Item
    {
        juce::String text;
        int id = 0;
    };
    std::vector<Item> items;
    int chosen = 1;
};
NotesSources notesSources (const std::vector<sv::song::TrackInfo>& tracks);

/** "the whole song", or the covered sections' names joined by " + ". */
juce::String spanText (const std::vector<sv::song::Section>& sections, int firstSection, int sectionCount);

/** The card's second line for the mode and the chosen notes source (its id and text). */
juce::String secondLine (int mode, int sourceId, const juce::String& sourceText, const juce::String& span);

/** The card's height in a mode. */
inline int cardHeight (int mode)
{
    return mode == 1 ? 310 : 286;
}

/** The kind buttons' places from their texts' widths, from (x0 + 24, y0 + 164), wrapping past x0 + 576,
    and the number of rows they take. */
struct KindRows
{
    std::vector<juce::Rectangle<int>> buttons;
    int rows = 1;
};
KindRows kindRows (const std::vector<int>& textWidths, int x0, int y0);
} // namespace sv::ai
