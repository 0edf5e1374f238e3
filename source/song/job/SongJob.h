#pragma once

// The song job: the one background thread that owns the open song. It takes requests (analyse a
// reference, write a song, open a saved song, rename the open song) and queued track edits, keeps
// undo snapshots and publishes its state in a Status that other threads read only as copies.
//
// The work behind requests and edits (writing, opening, the edit dispatcher, listening to the
// library, rebuilding the mix) is plugged in through Hooks; without one, that step does nothing.

#include "song/job/EditArgs.h"
#include "song/job/EditOp.h"
#include "song/job/SongJobStatus.h"
#include "song/job/WriteRequest.h"
#include "song/library/PackSources.h"
#include "song/model/Target.h"
#include "song/model/TrackInfo.h"
#include "song/render/Rendered.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sv::song::inline job
{
class SongJob : private juce::Thread
{
public:
    using EditOp = job::EditOp;
    using Stage = job::Stage;
    using Status = job::Status;
    using Snapshot = job::Snapshot;
    using TrackInfo = model::TrackInfo;
    using PartView = job::PartView;
    using ChopView = job::ChopView;
    using TuneView = job::TuneView;
    using DrumView = job::DrumView;
    using GrainSettings = job::GrainSettings;
    using EditArgs = job::EditArgs;
    using QueuedEdit = job::QueuedEdit;
    using WriteRequest = job::WriteRequest;
    using VaryKind = job::VaryKind;
    using PackRow = library::PackRow;

    /** Scoped: the later request handlers are members named like these values. */
    enum class RequestKind : int
    {
        none = 0,
        fromReference = 1,
        write = 2,
        openSaved = 3,
        renameOpenSong = 4,
    };

    /** The work other parts of the program plug in. Each runs on the job thread, without the job
        lock held; exceptions they throw are caught by the job. */
    struct Hooks
    {
        std::function<void (SongJob&)> startUp;                                // caches and library
        std::function<void (SongJob&, const juce::Array<juce::File>&)> rescan; // library roots
        std::function<bool (SongJob&)> listen;                                 // one slice; false when nothing is left
        std::function<void (SongJob&, const juce::File&)> analyseReference;    // request 1
        std::function<void (SongJob&, const WriteRequest&)> write;             // request 2
        std::function<void (SongJob&, const juce::File&)> openSaved;           // request 3
        std::function<void (SongJob&, const juce::String&)> renameOpenSong;    // request 4
        std::function<void (SongJob&, const QueuedEdit&)> applyEdit;           // the edit dispatcher
        std::function<juce::File (SongJob&, const Song&, const std::vector<TrackInfo>&)> rebuildMix; // the mix written, or none
        std::function<void (SongJob&, const Song&, const juce::File&)> writeMidi;                    // the song's MIDI file
        std::function<bool (SongJob&)> saveSession;                                                  // replaces the plain song.json save
        // Makes the session's texts under the lock and returns the write that applies them once the
        // lock is released (none: nothing to write); replaces saveSession when set.
        std::function<std::function<bool()> (SongJob&)> sessionSave;
    };

    explicit SongJob (Hooks hooks = {});

    /** Asks the thread to exit, wakes it and waits up to 20 s for it. */
    ~SongJob() override;

    /** Starts the thread at low priority if it isn't running. Any thread. */
    void start();

    //==============================================================================================
    // Requests: only one is pending at a time; a new one replaces one not taken yet. Any thread.

    void submitReference (const juce::File& recording);
    void submitWrite (WriteRequest request);
    /** Nothing happens when the folder is the open song's. */
    void submitOpen (const juce::File& songFolder);
    /** Nothing happens when no song is open. */
    void submitRename (const juce::String& newName);
    /** Opens the take-th folder of the status's take list; nothing for a take out of range or the
        open song's. The list is read and the request stored in one holding of the lock, so a write
        in between can't change which folder opens. */
    void submitOpenTake (int take);
    void rescanLibrary (juce::Array<juce::File> roots);

    //==============================================================================================
    // The edit queue. Every setter stores its arguments and queues its pair in one holding of the
    // lock, then starts or wakes the thread. Any thread.

    void editTrack (int track, EditOp op);

    /** Stores arguments with store (under the lock) and queues (track, op); for the pages that fill
        the argument stores themselves. With replace, earlier queued (track, op) pairs are dropped. */
    void editWith (int track, EditOp op, const std::function<void (EditArgs&)>& store, bool replace = false);

    void setNotes (int track, std::vector<Note> notes);
    void setRegion (int track, int startBar, int bars);
    void setVoiceFx (int track, int voice, const VoiceFx& fx);
    /** Stores the drums' feel amount and queues (track, drumFeel); the feel queued for any track
        before is dropped, as the amount is the song's. */
    void setDrumFeel (int track, float amount);
    void setTune (int track, const VocalTune& tune);
    /** Stores track's chops with remap (old chop index to new, -1 for removed) and queues the chops
        edit in place of one still queued for track; the edit carries the notes over by remap. */
    void setChops (int track, std::vector<ChopSlice> chops, std::vector<int> remap);
    /** Stores the gain the drum grid scaled track's kit by; no edit reads it, nothing is queued. */
    void setKitGain (int track, float gain);
    void silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence);
    void moveClip (int track, int clipStart, int clipEnd, double newStart, bool modifier);
    void copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars);
    void duplicateTrack (int track);
    void addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath = {},
                       const juce::String& grainSettingsPath = {});
    void rearrange (std::vector<arrange::Item> order);
    void setSongBpm (double bpm);
    /** consumed (a take spliced into file) is deleted once the song naming the track is saved;
        track names the track it goes into when that isn't "vocal (name)" or "layer (name)". */
    void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                       const juce::String& kind, bool replace, const juce::File& consumed = {}, const juce::String& track = {});
    void addTunedVocal (const juce::File& file, bool hard);
    void addChopHookFrom (const juce::File& file);
    /** Stores the section's index and the variation, and queues (section, 22). */
    void changeSection (int section, VaryKind kind);

    //==============================================================================================
    // Direct setters: they change the open song and its track list at once, publish the song copy
    // and save, in one holding of the lock; nothing is queued and no undo entry is made. An
    // invalid track changes nothing. Any thread.

    /** The track's chain takes the settings, and the analysis text unless the given one is empty;
        raises the chain-change counter. False when no song is open or there is no such track. */
    bool setVocalChain (int track, const VocalChain& chain);
    /** Names the group of every valid listed track; publishes and saves even when none was valid. */
    void setGroup (const std::vector<int>& tracks, const juce::String& name);
    /** Adds a split point (ticks), or removes it when on is false. */
    void setSplit (int track, int tick, bool on);
    void setLocked (int track, bool locked);
    void setColour (int track, std::uint32_t argb);
    /** The part and its track info take the trimmed name, the song version rises; false, with
        nothing changed, for an invalid track or a name that trims to nothing. */
    bool renameTrack (int track, const juce::String& name);
    /** Every part of group oldName (exact) and its track info join newName (trimmed); false, with
        nothing changed, when the new name is empty or the same, or no track is in the group. */
    bool renameGroup (const juce::String& oldName, const juce::String& newName);

    /** The queued pairs, oldest first. Any thread. */
    std::vector<std::pair<int, EditOp>> queuedEdits() const;

    //==============================================================================================
    // Views: copies made under the lock. Any thread but the audio thread.

    Status getStatus() const;
    PartView partView (int track) const;
    /** Only the kind of track's part, for pollers that need nothing more; empty without an open
        song or for a track out of range. */
    std::optional<PartKind> partKind (int track) const;
    ChopView chopView (int track) const;
    TuneView tuneView (int track) const;
    /** What the drum grid shows of track, the pending voice effects and the last drum swap counted. */
    DrumView drumView (int track) const;
    /** A copy of the open song with track's stem; empty without an open song or for a track that
        is not one of its parts. */
    std::optional<std::pair<Song, juce::File>> songWithStem (int track) const;
    VocalChain vocalChainOf (int track) const;
    int ratingOf (int track) const;

    /** The key that names a track's sound in the taste record. */
    static juce::String trackKey (const Part& part, const Song& song);

    //==============================================================================================
    // For the work the hooks do. Job thread unless said otherwise.

    /** Sets stage, progress and message together; with SV_TIMING set, prints the time the
        previous stage took. Any thread. */
    void setStage (Stage stage, float progress, const juce::String& message);

    /** Makes song the open song and publishes it with its track descriptions: the status copy
        changes, the song version rises and the session is saved, in one holding of the lock. */
    void publish (Song song, std::vector<TrackInfo> trackInfos);

    /** A newly written or opened song: as publish, and the undo list starts empty. */
    void openSong (Song song, std::vector<TrackInfo> trackInfos, const juce::File& folder);

    /** Saves the song folder's "song.json" (the song under "song"): the texts are made now, under
        the lock, and written, in the order they were made, once the outermost holding of the lock
        on this thread ends, so no reader of the status waits for the disk. A failed write sets the
        failed stage. Any thread. */
    void saveSession();

    /** Runs then once the next save of the session has been written; a save that fails or writes
        nothing drops it. Hold the lock across this and the change the save follows, so no other
        save comes between. Any thread. */
    void afterNextSave (std::function<void()> then);

    /** Writes the saves made so far, oldest first. Called by the job itself as its lock is released;
        any thread. */
    void flushSaves();

    /** Points the job at the open song's folder after it moved on disk, keeping the undo list;
        fix adjusts each undo snapshot (the paths and title it holds). Any thread. */
    void moveSongFolder (const juce::File& newFolder, const std::function<void (Snapshot&)>& fix);

    /** How many requests the job thread has taken and handled; one replaced before it was taken
        doesn't count. Any thread. */
    int requestsHandled() const { return handledRequests.load(); }

    /** A copy of the open song, the argument stores, or the song folder. Any thread. */
    Song openSongCopy() const;
    EditArgs editArgs() const;
    juce::File songFolder() const;

    /** Every file the job may still play or bring back: the published stems, the rendered files
        and the stems of every undo snapshot. Any thread. */
    juce::Array<juce::File> filesInUse() const;

    /** Forgets the loaded reference: the flag off, both names empty, a default profile. Any thread. */
    void clearReference();

    /** Runs fn with the job lock held: for hooks that consume pending records. Any thread. */
    void withLock (const std::function<void (EditArgs&, Status&)>& fn);

    /** Stores a rating under a track key (the taste record's track ratings). Any thread. */
    void setRating (const juce::String& key, int rating);

    /** Runs fn with the lock held on the open song itself and the status, for changes committed
        without a new song version (a vocal chain); fn keeps status.song in step. Any thread. */
    void withOpenSong (const std::function<void (Song&, Status&)>& fn)
    {
        const SaveScope saving (*this);
        const juce::ScopedLock sl (lock);
        fn (song, status);
    }

    /** The chain-change counter: raised whenever a track's chain is committed to the open song, so
        the processor reloads the chains. Any thread. */
    int chainChanges() const noexcept { return chainChangeCount.load(); }
    void noteChainChange() noexcept { ++chainChangeCount; }

    /** The last drum swap: the new sample's name and how many swaps there were, for the track
        editor. Any thread. */
    std::pair<juce::String, int> lastDrumSwap() const
    {
        const juce::ScopedLock sl (lock);
        return { lastDrumName, drumSwapCount };
    }
    void noteDrumSwap (const juce::String& sampleName)
    {
        const juce::ScopedLock sl (lock);
        lastDrumName = sampleName;
        ++drumSwapCount;
    }

    /** A track was removed: queued pairs and per-track argument entries of later tracks move
        down one, those of the track are dropped (the batch the job thread holds too). Call in
        the lock holding that publishes the removal. Any thread. */
    void dropTrackEdits (int track);

    //==============================================================================================
    // DAW hand-off files in the song folder, named after the title. Each is made when the song
    // changed since it was last written there (or the file is gone, or for the cue WAV the rate
    // changed) and reused otherwise; the job's lock is held only to copy the song, and one maker
    // runs at a time. An empty file when no song is open, the tempo is not usable or the file
    // can't be written (the old file stays; a folder in its place is never touched). Any thread
    // but the audio thread.

    /** title + " - midi.mid": the conductor, a track per played part, the loops' chords and bass. */
    juce::File allMidi();
    /** title + " - locators.mid": the sections as markers and cue points. */
    juce::File locatorsMidi();
    /** title + " - chords and bass.mid": the song's chords named as markers, their notes and bass. */
    juce::File chordsAndBassMidi();
    /** title + " - FL markers.flp": an FL Studio project with the tempo and a marker per section. */
    juce::File flpMarkers();
    /** title + " - markers.wav": a silent WAV at cueWavRate (sampleRate) with a cue per section. */
    juce::File cueWav (double sampleRate);

    /** True once the job is being destroyed: long work should stop. */
    bool shouldExit() const { return threadShouldExit(); }

    static constexpr int stopTimeoutMs = 20000;
    static constexpr size_t threadStackBytes = 16 * 1024 * 1024;

private:
    /** Put before a holding of the lock in whatever may save: when this thread's outermost scope
        ends, the lock is released and the saves made under it are written. */
    struct SaveScope
    {
        explicit SaveScope (SongJob& j);
        ~SaveScope();
        SongJob& job;
    };

    /** When and where a hand-off file was last written (version -1: not yet), and its rate. */
    struct HandoffStamp
    {
        int version = -1;
        juce::File file;
        double rate = 0.0;
    };
    /** Writes the file at the path it is given; false when it could not. */
    using HandoffWrite = std::function<bool (const Song&, const std::vector<TrackInfo>&, const juce::File&)>;
    juce::File makeHandoff (const char* suffix, HandoffStamp& stamp, double rate, bool withTracks, const HandoffWrite& write);

    void run() override;
    void applyEdits (std::vector<QueuedEdit> taken);
    void applyOne (const QueuedEdit& edit);
    void undo();
    void handleRequest();

    /** Runs work and turns whatever it throws into the failed stage. False when it threw. */
    bool guarded (const std::function<void()>& work);

    /** Runs change on a valid track's part and track info, then publishes the song copy and
        saves; must hold the lock. */
    void changeTrack (int track, const std::function<void (Part&, TrackInfo&)>& change);
    /** The status's song copy takes the open song; must hold the lock. */
    void publishSongCopy();

    /** The failed stage with its sentence, and one more failed save in the status. Any thread. */
    void saveFailed();

    /** Appends an edit; must hold the lock. */
    void enqueue (QueuedEdit edit, bool replace);
    void wake();

    const Hooks hooks;
    mutable juce::CriticalSection lock; // recursive
    Status status;
    Song song; // the open song
    juce::File folder;
    std::vector<Snapshot> snapshots;
    std::vector<QueuedEdit> edits;
    std::vector<int> removedTracks; // removals the edit being applied published; guarded by lock
    EditArgs args;

    RequestKind request = RequestKind::none;
    juce::File requestFile;
    juce::String requestName;
    WriteRequest requestWrite;

    juce::Array<juce::File> scanFolders;
    bool rescanWanted = false;

    mutable juce::CriticalSection tasteLock; // guards the taste record only
    std::map<juce::String, int> trackRatings;

    std::atomic<double> lastStageTimeMs{ -1.0 }; // SV_TIMING
    std::atomic<int> handledRequests{ 0 };

    std::atomic<int> chainChangeCount{ 0 };
    juce::String lastDrumName; // guarded by lock
    int drumSwapCount = 0;     // guarded by lock

    std::mutex saveQueueLock;                       // guards pendingSaves only
    std::deque<std::function<bool()>> pendingSaves; // made under lock, oldest first
    std::vector<std::function<void()>> afterSave;   // for the next save made; guarded by lock
    std::mutex saveWriteLock;                       // held while writing them, never with lock taken inside

    std::mutex handoffLock; // one hand-off maker at a time; guards the stamps
    HandoffStamp midiStamp, locatorsStamp, chordsStamp, flpStamp, cueWavStamp;

    JUCE_DECLARE_NON_COPYABLE (SongJob)
};
} // namespace sv::song::job
