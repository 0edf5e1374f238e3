#pragma once

// The grains page's presets and its hand-over to the song as pure rules: the preset list's wrap,
// its menu, the "Add to song" menu, the range a recording covers and the names its files take.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::grains
{
/** One line of a menu: a section header, or an item with its id and tick. */
struct MenuEntry
{
    int id = 0; // 0 for a header
    juce::String text;
    bool ticked = false;
};

/** n wrapped into 0..total-1 (-1 gives the last); 0 when total is 0. */
int wrapPreset (int n, int total);

/** "Brakkensol" and the factory names (ids 1..), then "Yours" and the user files' names (ids 13..)
    when there are any; the entry at current ticked. */
std::vector<MenuEntry> presetMenu (const std::vector<juce::String>& factory, const juce::StringArray& userFiles, int current);

/** "Play it with notes" with id 2, "Record it into your song" with id 1 and 100 + i per section. */
std::vector<MenuEntry> addMenu (const std::vector<sv::song::Section>& sections);

/** What a recording covers: bars from first, labelled. */
struct RecordRange
{
    int first = 0, bars = 0;
    juce::String label;
};

/** The range of an "Add to song" result: 100 + i for section i, anything else the whole song (bar 0
    to the last section's end). */
RecordRange recordRange (int result, const std::vector<sv::song::Section>& sections);

/** The sound's name as the song shows it: its first 24 characters. */
juce::String shortName (const juce::String& sourceName);

/** prefix + short + " " + counter + ".wav" in folder, made a legal name; a taken name gets a free
    sibling, so no file a track may play is replaced. Reads the folder. */
juce::File freshGrainsFile (const juce::File& folder, const juce::String& prefix, const juce::String& shortName, juce::uint32 counter);

inline constexpr int maxSongTracks = 16;
inline const char* const songFullText = "the song is full: remove a track first";
} // namespace sv::ui::grains
