#pragma once

// What the write page's clicks and its song menu decide, as pure functions: which target a click
// hits, the recent songs and their labels, the menu's items and what each result does, and the line
// a new sample folder adds. Any thread unless a function says otherwise.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace sv::ui::write
{
/** The click targets outside the panel's child widgets, in the order they are tested. */
enum class PanelHit
{
    none,
    scan,
    sources,
    songs,
    addFolder,
    reference,
};

struct PanelTargets
{
    juce::Rectangle<float> scan, sources, songs, addFolder; // the library line's links, as last painted
    juce::Rectangle<int> left;                              // the reference card over the prompt row
};

/** The reference card's clickable part: the left area less its bottom 96 px (none when shorter). */
juce::Rectangle<int> referenceArea (juce::Rectangle<int> left);

/** The first target holding the click (half-open rectangles: the links by the float position, the
    reference area by the integer one). */
PanelHit hitAt (const PanelTargets& targets, juce::Point<float> at);

/** Whether a click in the reference area falls on the remove box (its top-right 50 x 48). */
bool onRemoveBox (juce::Rectangle<int> area, juce::Point<int> at);

/** One song folder directly inside "Songs" and when its "song.json" was last written (ms since
    1970, 0 when unreadable). */
struct RecentSong
{
    juce::File folder;
    juce::int64 modified = 0;
};

inline constexpr int maxRecentSongs = 15;

/** The song folders of songsFolder holding a "song.json", newest first, at most 15. Walks the disk:
    a worker thread. */
std::vector<RecentSong> readRecentSongs (const juce::File& songsFolder);

/** Newest first and at most 15. */
std::vector<RecentSong> newestRecent (std::vector<RecentSong> songs);

/** "today", "yesterday" or the local date ("Mar  5") of modified seen at now (both ms since 1970). */
juce::String dayLabel (juce::int64 modified, juce::int64 now);

/** The recent item's text: the folder's name, "   ·   " and its day label. */
juce::String recentItemText (const RecentSong& song, juce::int64 now);

/** The song menu's ids. */
enum SongMenuId
{
    storageId = 1,
    openSongId = 2,
    renameId = 3,
    voicePageId = 4,
    firstRecentId = 100,
};

struct MenuEntry
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
};

/** What the menu shows, from the status, the recent list and the settings. */
struct SongMenuModel
{
    std::vector<MenuEntry> recent; // the sub-menu's items ("No songs yet", id 0, when empty)
    bool recentEnabled = false;
    MenuEntry open, rename, storage, voice;
};

struct SongMenuState
{
    bool busy = false; // analysing, writing or rendering
    bool songOpen = false;
    juce::String title;
    juce::File openFolder;
    bool appleSilicon = false;
    bool voiceLab = false;
};

SongMenuModel songMenuModel (const std::vector<RecentSong>& recent, const SongMenuState& state, juce::int64 now);

/** The popup menu of the model, with its header "SONGS". Message thread. */
juce::PopupMenu songMenu (const SongMenuModel& model);

/** What a menu result asks for; recentIndex for openRecent. */
struct SongMenuResult
{
    enum Kind
    {
        nothing,
        openRecent,
        chooseSong,
        rename,
        storage,
        voicePage,
    } kind = nothing;
    int recentIndex = -1;
};

SongMenuResult songMenuResult (int id, int recentCount);

/** The folder a pick in the open chooser stands for: a file's parent folder, a folder itself; empty
    when the result is neither or holds no "song.json". Reads the disk. */
juce::File pickedSongFolder (const juce::File& picked);

/** The line a new sample folder adds to "sample-folders.txt": its full path and CR LF; none for a
    path holding a line break, which would read as two folders. */
std::optional<juce::String> sampleFolderLine (const juce::File& folder);

/** The rename window's message for a song's title. */
juce::String renameMessage (const juce::String& title);
} // namespace sv::ui::write
