#pragma once

// What a drop of files on the editor does, as pure rules: which paths are taken, which studio lane
// and bar a point lands on, and the sound page's drop menu with its sentences. Any thread.

#include "ui/pages/common/PageIds.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace sv::ui::drops
{
inline constexpr const char* audioExtensions = "wav;aif;aiff;flac;mp3;ogg;m4a";

/** Whether a path ends in one of the audio extensions (an absolute path only: anything else names
    no file the editor can open). */
bool hasAudioExtension (const juce::String& path);

/** Whether one of the paths has an audio extension (the drag is offered). */
bool anyAudioPath (const juce::StringArray& paths);

/** Whether a path names an existing regular file (not a folder, FIFO or device) with an audio
    extension. Only looks at the file's entry, never opens it. */
bool isDroppableFile (const juce::String& path);

/** The first droppable path, or none. */
std::optional<juce::File> firstDroppable (const juce::StringArray& paths);

/** Where a point of the studio view lands. */
struct LaneQuery
{
    int x = 0, y = 0; // in the view's coordinates
    int viewWidth = 0, viewHeight = 0;
    bool songOpen = false;
    int trackCount = 0;
    std::vector<int> rowOfTrack; // the view's row of each track it lists
    int rowCount = 0;            // displayed rows (the fold headers included)
    int firstRow = 0;
    int laneHeight = 42;
    std::function<bool (int track)> isAudioTrack;
    std::function<double (float x)> barAtX;
};

struct LaneTarget
{
    int track = -1; // -1: a new track
    int bar = 0;
    bool operator== (const LaneTarget&) const = default;
};

inline constexpr int rulerHeight = 30, laneHeadersWidth = 306, laneRightMargin = 10;

/** The track and bar a drop at the query's point places a file on; none when the point is outside
    the view, on the ruler or the lane headers, right of the lanes, or no song is open. A lane of a
    track that is not an audio track, or no lane at all, gives a new track. */
std::optional<LaneTarget> findLane (const LaneQuery& query);

/** One entry of the drop menu. */
struct MenuItem
{
    int id = 0;
    const char* text = "";
    bool enabled = true;
};

enum MenuChoice
{
    dismissed = 0,
    chopOnKeys = 1,
    oneShot = 2,
    grainsSound = 3,
    chopHook = 4,
    tuneNatural = 5,
    tuneHard = 6
};

/** The menu's items in the order shown; the ones that add to a song only while one is open. */
std::vector<MenuItem> dropMenuItems (bool songOpen);

/** The menu's header: the file's name without its extension. */
juce::String dropMenuTitle (const juce::File& file);

/** The sound page's notes after a menu choice. */
juce::String chopsNote (int chops);
inline constexpr const char* noSyllablesNote = "couldn't find syllables in it: try a recording with short gaps between words";
inline constexpr const char* chopHookNote = "writing a vocal-chop hook from your vocal: it's added to your song (Studio) in a few seconds";
inline constexpr const char* tunedVocalNote = "tuning your vocal to the song's key: it's added as a track (Studio) in a few seconds";

/** What a drop does on a page: place it on a studio lane, make it a new song's reference, offer the
    menu, or nothing. */
enum class DropAction
{
    none,
    place,
    reference,
    menu
};

/** The action for page, given whether a studio
    lane takes the file. */
DropAction dropActionFor (Page page, bool placedOnLane);

/** The overlay's hint on a page. */
juce::String overlayText (Page page);
} // namespace sv::ui::drops
