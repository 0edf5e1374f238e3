#pragma once

// The song folder on disk: "song.json" (the whole session of the song job for one song),
// "plan.json" (the summary tools outside the program read) and the stems. Plain functions over
// copies; any thread.

#include "song/files/StemFile.h"
#include "song/job/SongJobStatus.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"
#include "song/model/Target.h"
#include "song/render/Rendered.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline job
{
/** The song job's state that belongs to the open song beside the song itself. */
struct Session
{
    RenderSettings render;
    Target target;
    juce::uint32 seed = 0;
    int editCounter = 0;         // numbers every new stem version
    juce::StringArray drumPacks; // packs the drum kit came from
    Profile reference;           // only valid, hasLevels and layerBands are stored
};

/** Everything a saved "song.json" gives back. */
struct SavedSession
{
    Song song;
    Session session;
    Rendered rendered; // folder, stems, midi, mix, plan and the song's tone-match values
    juce::String ableton;
    juce::String used;
    juce::Array<juce::File> takes; // those that still exist as folders
};

inline constexpr const char* planFileName = "plan.json";
inline constexpr const char* latestSongFileName = "latest-song.json";
inline constexpr const char* stemsFolderName = "stems";

/** The object written to "song.json" of folder, in its key order. Paths inside folder are
    written relative to it, the others in full. */
juce::var sessionToVar (const Song& song, const Session& session, const Status& status, const juce::File& folder);

/** Reads "song.json" of folder, its paths taken in folder wherever it was saved. Fails (with a one-line reason) when it is missing or
   unreadable, holds no valid song, lists a different number of stems than parts, or a stem file is missing. The edit counter is the larger
   of the saved one and the number of files in "stems", plus 1. */
juce::Result readSession (const juce::File& folder, SavedSession& out);

/** The plan object; null when the song has no parts. */
juce::var planToVar (const Song& song, const std::vector<TrackInfo>& tracks, const juce::File& mix);

/** Writes the plan text to the folder's "plan.json" and the app folder's "latest-song.json"
    (both atomically). Nothing when the folder doesn't exist or the song has no parts. */
void writePlan (const juce::File& folder, const juce::File& appFolder, const Song& song, const std::vector<TrackInfo>& tracks,
                const juce::File& mix);

/** The name of a new stem version: "03 keys (edit 42).wav". The part's name is made safe for a
    file name; the suffix word is "edit", "added" and the like. */
juce::String stemFileName (int trackIndex, const juce::String& partName, const juce::String& word, int number);

/** The text JSON files of the song folder are written as: multi-line, CR LF, finite numbers. */
juce::String jsonText (const juce::var& value);
} // namespace sv::song::job
