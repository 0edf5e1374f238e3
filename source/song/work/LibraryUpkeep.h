#pragma once

// Keeping the song job's library current: loading the caches at start-up, rescanning the user's
// sample folders, and listening to the queued files a slice at a time while the job is idle. Job
// thread only; the library itself changes under the job lock.

#include "song/job/SongJob.h"
#include "song/library/LibraryScan.h"

#include <utility>
#include <vector>

namespace sv::song::inline work
{
class SongJobWork;

class LibraryUpkeep
{
public:
    using ToHear = std::vector<std::pair<juce::String, juce::String>>; // (sample, root)

    static constexpr int maxEntries = 60000;
    static constexpr int sliceMs = 300;
    static constexpr int sliceFiles = 12;
    static constexpr int saveEvery = 1500;

    explicit LibraryUpkeep (SongJobWork& work) : work (work) {}

    /** Taste, features, listening records and queue, then the library index. */
    void startUp (SongJob& job);

    /** Walks the roots into a new library and queue, writes the index and the listening files,
        installs the library and publishes the counts. */
    void rescan (SongJob& job, const juce::Array<juce::File>& roots);

    /** Listens to queued files for at most 300 ms or 12 counted files. False when nothing is left. */
    bool listenSlice (SongJob& job);

    /** Writes "sample-heard.json" and "sample-to-hear.json". */
    void saveHeard();

    const HeardRecords& heardRecords() const { return heard; }
    const ToHear& queue() const { return toHear; }

    static juce::var heardToJson (const HeardRecords& heard);
    static HeardRecords heardFromJson (const juce::var& json);

private:
    void publishCounts (SongJob& job);

    SongJobWork& work;
    HeardRecords heard;
    ToHear toHear; // listened to from the back
    int heardSinceSave = 0;
};
} // namespace sv::song::work
