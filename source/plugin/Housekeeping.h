#pragma once

// The processor's 500 ms housekeeping: it follows the song job (reopening the last song in the
// standalone application, the host's tempo with "Song At DAW Tempo" on, rows after an undo, renames,
// track chains) and hands each new song version to the stem player with its mix, the studio mix a
// restored plug-in state kept for it, the master, the tempo and make-up. Everything it hands the
// audio side goes through atomics or short spin locks. Message thread throughout.

#include "song/job/SongJob.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

class SkyvendaleProcessor;

namespace sv::plugin
{
class Housekeeping
{
public:
    /** Built after the processor's parameters, player and song job. Message thread. */
    explicit Housekeeping (SkyvendaleProcessor& owner);

    /** The tick's song steps: reopen, the render's reference, tempo, rows, renames, chains and a new
        song version's hand-over. Message thread. */
    void tick();

    /** Keeps the studio mix a restored state stored for the song in folder: it applies once, when
        that song is next handed over as a new song. Message thread. */
    void keepStudioMix (juce::ValueTree mix, const juce::String& folder);

    /** The folder a kept studio mix waits for; empty when none waits. Message thread. */
    juce::String studioMixFolder();

    /** Whether a restored state named a song to open (the standalone then reopens nothing). Any thread. */
    bool stateNamedSong() const noexcept { return stateNamedSongFlag.load(); }

    /** Raised by every new song's hand-over; the pages reset what belonged to the last song. Any thread. */
    int newSongs() const noexcept { return newSongCount.load(); }

private:
    friend struct HousekeepingTestPeer;

    void reopenLastSong();
    void dropRenderReference();
    void followHostTempo (const sv::song::SongJob::Status& status);
    void restoreTrackRows (const sv::song::SongJob::Status& status);
    void followRename (const sv::song::SongJob::Status& status, const juce::String& folder);
    void refreshTrackChains (const sv::song::SongJob::Status& status);
    void handOverSong (const sv::song::SongJob::Status& status, const juce::String& folder);

    SkyvendaleProcessor& processor;
    std::atomic<float>* dawTempo = nullptr; // the "dawtempo" parameter

    juce::SpinLock pendingLock; // the studio mix a restored state kept, and its song's folder
    juce::ValueTree pendingTree;
    juce::String pendingText;
    std::atomic<bool> stateNamedSongFlag{ false };
    std::atomic<int> newSongCount{ 0 };

    juce::String lastSongPath;
    int songVersionSeen = -1;
    int chainVersionSeen = -1;
    int trackListSeen = 0;
    bool reopenDone = false;
    int tickCount = 0;
    int tempoStreak = 0;
    double tempoFollowed = 0.0;
};
} // namespace sv::plugin
