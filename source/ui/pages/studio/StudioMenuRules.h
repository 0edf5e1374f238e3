#pragma once

// The studio's add menu and track menu as data: their lines built from one status copy and the
// picks, the tracks a track menu acts on, and the name of the next empty audio track. The view turns
// the lines into a popup menu and handles the chosen ids (StudioTrackMenus.cpp).

#include "song/model/TrackInfo.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace sv::ui::studio
{
/** One line of a menu: an item (id above 0), a section header, a separator, a submenu holding sub,
    or the custom item that holds the colour grid. */
struct MenuLine
{
    enum Kind
    {
        item,
        header,
        separator,
        submenu,
        colourGrid
    };
    Kind kind = item;
    int id = 0;
    juce::String text;
    bool enabled = true;
    std::vector<MenuLine> sub;

    bool operator== (const MenuLine&) const = default;
};

/** The add menu's ids besides the loop kinds (1-16, the kind itself). */
namespace addItem
{
    constexpr int hook = 1001, vocalChops = 1002, chopsFromMyVocal = 1003, eightOhEight = 1004, tunedNatural = 1005, tunedHard = 1006;
    constexpr int grains = 2980, audioTrack = 2990, soundFromWords = 2999;
    constexpr int firstBuiltInSound = 3000, builtInSounds = 17; // 3000 + i plays bank sound i
} // namespace addItem

/** The track menu's ids. */
namespace trackItem
{
    constexpr int remove = 1, swap = 2, reverse = 3, pitchUp = 4, pitchDown = 5, changeSound = 6;
    constexpr int rename = 10, duplicate = 11, group = 12, ungroup = 13, colour = 20, themeColour = 99;
} // namespace trackItem

/** The add menu: the loop kinds with their counts (indexed by kind; a kind past the list counts 0),
    the MIDI tracks (the grains item enabled only with grainsSound), the audio track and the new
    writing over the chords. */
std::vector<MenuLine> addMenuLines (const std::vector<int>& loopCounts, bool grainsSound);

/** The tracks a track menu opened on clicked acts on: the picks ascending, else clicked alone. */
std::vector<int> actedOnTracks (const std::set<int>& picked, int clicked);

/** The track menu of clicked over infos (one per track) acting on actedOn; empty for a clicked track
    out of range. */
std::vector<MenuLine> trackMenuLines (const std::vector<sv::song::TrackInfo>& infos, int clicked, const std::vector<int>& actedOn);

/** "Audio " and one more than the tracks named "vocal (Audio ..." (any case), two digits at least. */
juce::String audioTrackName (const std::vector<sv::song::TrackInfo>& infos);

/** The empty take of an audio track named name in folder: name + " (empty).wav", or the next free
    sibling when that exists. */
juce::File emptyTakeFile (const juce::File& folder, const juce::String& name);

/** Writes 0.5 s of 48 kHz stereo 24-bit silence to file, atomically; false when it couldn't. */
bool writeEmptyTake (const juce::File& file);
} // namespace sv::ui::studio
