#pragma once

// The one-shot menu's model: which library entries are melodic one-shots, grouped by pack, and the
// menu the sound page shows for them (titles, item texts, ids and the disabled rows). Pure; any thread.

#include "song/library/LibraryEntry.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace sv::ui
{
inline constexpr int oneShotOffId = 1;           // "Off: back to the built-in instrument"
inline constexpr int oneShotsShownPerPack = 300; // the rest of a pack is counted, not listed

/** A library entry that may be a melodic one-shot once its pack is known to be on. */
struct OneShotCandidate
{
    juce::String path, pack;
    int source = 0; // PackSources::Kind of the path
};

/** The entries of kind 15 or 6, without a tempo, not a loop, whose lower-cased path holds none of
    "loop", "fill" and "drum", in library order. */
std::vector<OneShotCandidate> oneShotCandidates (const std::vector<sv::song::LibraryEntry>& entries);

/** The distinct (source, pack) pairs of the candidates, whose switches the caller reads. */
std::set<std::pair<int, juce::String>> oneShotPacks (const std::vector<OneShotCandidate>& candidates);

/** The candidates whose (source, pack) is in packsOn, per pack (case-sensitive order), each list
    sorted ignoring case. */
std::map<juce::String, juce::StringArray> groupOneShots (const std::vector<OneShotCandidate>& candidates,
                                                         const std::set<std::pair<int, juce::String>>& packsOn);

/** The menu as rows: a header, "Off" while the sampler plays, a submenu per pack, or the notice. */
struct OneShotMenuModel
{
    struct Item
    {
        int id = 0;
        juce::String text;
    };
    struct Pack
    {
        juce::String title;      // the pack's display name, three spaces and its count in parentheses
        std::vector<Item> items; // its first 300 files
        juce::String more;       // "(N more in this pack)" above 300, shown disabled; else empty
    };

    juce::String header = "Play a one-shot across the keyboard";
    bool offItem = false;
    std::vector<Pack> packs;
    juce::String notice; // "No melodic one-shots found ..." when there are no packs, shown disabled
    /** The file behind each id: two empty entries first, so an id is its path's index. */
    juce::StringArray paths;
};

OneShotMenuModel oneShotMenuModel (const std::map<juce::String, juce::StringArray>& packs, bool samplerOn);

/** What a menu result asks for. */
enum class OneShotChoice
{
    nothing,
    samplerOff,
    loadInstrument
};

OneShotChoice oneShotChoice (int result, int pathCount);
} // namespace sv::ui
