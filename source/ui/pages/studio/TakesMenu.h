#pragma once

// The "mix takes" menu as plain data: the other takes' parts read from their "song.json", and the
// submenus, item texts and picks built from them and the open take's track names. The file work runs
// on a worker; building the model and the menu is for the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace sv::ui::takes
{
/** One entry of the menu: the open take's track it replaces (-1: it adds a track), the other take
    and the part of that take's song file. */
struct Pick
{
    int track = 0, take = 0, part = 0;
};

/** A part of another take's song file: its name and its source label as written. */
struct TakePart
{
    juce::String name, source;
};

/** The parts of take t (index into the job's take folders). */
struct TakeParts
{
    int take = 0;
    std::vector<TakePart> parts;
};

struct Item
{
    int id = 0;
    juce::String text;
};

struct Submenu
{
    juce::String title;
    std::vector<Item> items;
};

/** The menu: picks[0] is all zero, so an item's id is the index of its pick. */
struct Model
{
    std::vector<Submenu> submenus;
    std::vector<Pick> picks{ Pick{} };
};

/** Song files larger than this are not read. */
inline constexpr juce::int64 maxSongFileBytes = 16 * 1024 * 1024;

/** The parts listed under "song" / "parts" of the folder's "song.json", in order; none when the file
    is missing, larger than maxSongFileBytes or not a song file. Any thread. */
std::vector<TakePart> readTakeParts (const juce::File& takeFolder);

/** One submenu "from take " + (t + 1) per entry of takes, in order. An item's text is the part's name,
    "  (adds it)" or "  (replaces this take's)", three spaces and the source's display name; it
    replaces the last open track named exactly like the part. Pure. */
Model buildModel (const juce::StringArray& openTrackNames, const std::vector<TakeParts>& takes);

/** The model as a popup menu under the header "use a track from another take". */
juce::PopupMenu toMenu (const Model& model);

/** The pick a menu result stands for; none for 0, a dismissed menu or an id outside the picks. */
std::optional<Pick> pickFor (const Model& model, int result);
} // namespace sv::ui::takes
