#pragma once

// What the song job publishes: its status record, undo snapshots and the per-track views the
// pages read. All plain values; readers only ever hold copies.

#include "song/job/EditOp.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"
#include "song/model/TrackInfo.h"
#include "song/render/Rendered.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sv::song::inline job
{
enum Stage : int
{
    idle = 0,      // also after a reference was analysed
    analysing = 1, // a reference recording
    writing = 2,
    rendering = 3,
    done = 4,   // a song is ready
    failed = 5, // the message says why
};

/** The failed stage's sentence when the song or a stem of it couldn't be written. */
inline constexpr const char* couldNotSaveSong = "couldn't save the song. is your Music folder writable?";

struct Status
{
    Stage stage = idle;
    float progress = 0.0f;
    juce::String message;
    bool hasReference = false;
    juce::String referenceName;
    Profile reference;
    juce::String profileName;
    bool songOpen = false;
    Song song;
    Rendered rendered;
    juce::String ableton;
    bool scanning = false;
    int toHearCount = 0;
    int libraryCount = 0;
    int tonalLoopCount = 0;
    juce::String used;
    std::vector<TrackInfo> trackInfos;
    int songVersion = 0;
    std::vector<int> loopCounts;
    bool editsPending = false;
    juce::Array<juce::File> takes;
    int takeIndex = -1;
    juce::Array<juce::File> orphanedTakes; // recordings in "voice" the open song never took in
    juce::String undoLabel;
    juce::String note;
    juce::uint32 noteTime = 0;
    int restoredTrack = -1;
    int restoreCount = 0;
    int chainVersion = 0;
    int saveFailures = 0; // writes of the song file or an edit's stem that failed: a rise means an edit wasn't saved
    juce::String oldFolderPath, newFolderPath;
};

/** The copy of a status that getStatus hands out: everything but the song's parts, drum samples,
    style and tone (its playback make-up gain aside) and the reference's arrays and section
    analysis, which no poller reads and which would make a copy 30 times a second costly. */
Status lightCopy (const Status& status);

/** One undo entry: the song and track descriptions as they were before an edit. */
struct Snapshot
{
    Song song;
    std::vector<TrackInfo> trackInfos;
    juce::String label;
    int removedTrack = -1; // the track an undone delete brings back
    EditOp op = EditOp::change;
    std::optional<Rendered> rendered; // the render result a whole-song render replaced (no mix audio)
};

inline constexpr int maxSnapshots = 40;

/** One track as the track editor sees it. */
struct PartView
{
    bool valid = false;
    PartKind kind = PartKind::libraryLoop;
    std::vector<Note> notes;
    std::vector<Section> sections;
    std::map<int, juce::String> drumSamples; // the part's own kit, else the song's
    juce::String title;
    int songBars = 0;
    juce::String changeKey; // changes whenever the part's sound does
    juce::String name;
    juce::String samplePath;
    int key = 0;
    bool minor = false;
    bool midi = false;
};

struct ChopView
{
    bool valid = false;
    juce::String file;
    juce::String name;
    std::vector<ChopSlice> slices;
    std::vector<Note> notes;
    double tempo = 90.0;
    int edits = 0; // song version at the time of the copy
};

/** What the drum grid shows of a drum track besides its notes. */
struct DrumView
{
    bool canSwap = false;       // an open song, the track without a kit of its own, and shared drum samples
    std::set<int> voicesWithFx; // voices whose effects are not the defaults, pending ones counted
    juce::String swappedIn;     // the sample the last drum swap put in
    int swapCount = 0;          // how many drum swaps the job made
};

struct TuneView
{
    bool sourceExists = false;
    VocalTune tune;
    juce::String name;
    double tempo = 90.0;
    int edits = 0;
};
} // namespace sv::song::job
