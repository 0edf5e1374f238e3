#pragma once

// The work the song job does on disk and with the library, plugged into its hooks: the song
// folder (saving and reopening the session, plan files, stems), track descriptions, the pack
// switches and usable library, and the edit dispatcher. Its state is guarded by the job's own
// lock, so the job's publishing and this state always change together. It is the edit context
// of the one job its hooks serve: the edits and the song writer see the job through it.
//
//     SongJobWork work;         // or with another app folder, renderer or MIDI writer
//     SongJob job (work.hooks());

#include "song/edits/EditDispatcher.h"
#include "song/job/EditContext.h"
#include "song/job/SessionFile.h"
#include "song/job/SongJob.h"
#include "song/library/KitCuts.h"
#include "song/library/Library.h"
#include "song/library/LoopJudge.h"
#include "song/library/PackSources.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"
#include "song/work/LibraryUpkeep.h"
#include "song/work/SongWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace sv::song::inline work
{
class SongJobWork : public EditContext
{
public:
    /** Renders one part into a stereo buffer at the settings' rate; false when nothing could be
        rendered or cancelled() answered true. */
    using RenderPart = std::function<bool (const Song&, const Part&, const RenderSettings&, juce::AudioBuffer<float>&,
                                           const std::function<bool()>& cancelled)>;
    using WriteMidi = std::function<void (const Song&, const juce::File&)>;

    struct Config
    {
        juce::File appFolder;  // where the job's own files live; empty: sv::song::appFolder()
        RenderPart renderPart; // empty: the part renderer
        WriteMidi writeMidi;   // empty: the song's MIDI file writer
    };

    explicit SongJobWork (Config config = {});

    /** The hooks to build the job with. The work must outlive the job, and serves that one job. */
    SongJob::Hooks hooks();

    /** The work as the edit context of job (the one its hooks serve); the hooks call this
        themselves, a test that drives the writer or an edit without the thread calls it first. */
    EditContext& context (SongJob& job);

    EditDispatcher& dispatcher() { return edits; }

    /** The song writer behind write requests; set its config before the job starts. */
    SongWriter& writer() { return songWriter; }

    /** Fills the DAW-helper slot that written songs and renames call, replacing what it held.
        Any thread: takes the job lock, as the job thread does to read the slot. */
    void setSongHelper (SongJob& job, SongWriter::SongHelper helper);

    //==============================================================================================
    // The song folder. Job thread unless said otherwise.

    /** Writes the plan files and "song.json" of the open song now. False when "song.json" couldn't
        be written. Any thread. */
    bool saveSession (SongJob& job);

    /** Makes the texts of the plan files and "song.json" under the job's lock and returns their
        write, for the job to run once the lock is released (none while opening or without a
        folder). Any thread. */
    std::function<bool()> sessionWrite (SongJob& job);

    /** Reopens a saved song folder; on any fault nothing changes. */
    void openSaved (SongJob& job, const juce::File& folder);

    /** Copies of the session state, and a replacement (for the writer). Any thread. */
    job::Session session (SongJob& job) const;
    void setSession (SongJob& job, job::Session session);

    /** Raises the edit counter and returns its new value. Any thread. */
    int nextEditNumber (SongJob& job);

    /** The description of a track, against the job's library and features. Any thread. */
    SongJob::TrackInfo info (SongJob& job, const Part& part, const juce::File& stem, const Song& song) const;

    const RenderPart& renderer() const { return config.renderPart; }

    //==============================================================================================
    // Sample sources and the library. Any thread: each takes the job lock.

    void setLibrary (SongJob& job, Library library);
    Library libraryCopy (SongJob& job) const;

    /** Rebuilds the usable library from the library and the pack switches. */
    void refreshUsable (SongJob& job);

    /** The usable library as it was last rebuilt; readers keep this snapshot while they pick. */
    std::shared_ptr<const Library> usable (SongJob& job) const;

    /** Up to limit paths of usable samples whose name or pack hold the text's words, best first
        (library::searchLibraryNames), over a fresh snapshot scanned without the lock. */
    juce::StringArray librarySearch (SongJob& job, const juce::String& text, int limit);

    bool packOn (SongJob& job, int sourceKind, const juce::String& pack);
    /** Those of packs (source kind, pack) switched on, every switch read in one holding of the lock. */
    std::set<std::pair<int, juce::String>> packsOn (SongJob& job, const std::set<std::pair<int, juce::String>>& packs);
    /** Reads "sources.json" again before switching: another instance may have switched a pack. */
    void setPackOn (SongJob& job, int sourceKind, const juce::String& pack, bool on);
    /** Every one of packs (source kind, pack) switched, with one rewrite of "sources.json". */
    void setPacksOn (SongJob& job, const std::vector<std::pair<int, juce::String>>& packs, bool on);

    /** The packs of the whole library per source, with their switches as "sources.json" holds
        them now. The lock is held only to copy the paths; the walk runs outside it. */
    std::vector<SongJob::PackRow> packRows (SongJob& job);

    /** Changes the library under the job lock. */
    void modifyLibrary (SongJob& job, const std::function<void (Library&)>& change);

    //==============================================================================================
    // Library knowledge. Job thread, except the taste record, which has its own lock.

    work::LibraryUpkeep& upkeep() { return libraryUpkeep; }

    /** A judge of loops against the job's library, features and taste. Job thread. */
    library::LoopJudge judge() { return library::LoopJudge (features, library, tasteRecord); }

    /** Writes "sample-features.json" when something new was measured. Job thread. */
    void saveFeatures();

    /** Loves (+1) or rejects (-1) a track's sound; a rejected track is swapped at once. Job thread. */
    void applyRating (SongJob& job, int track, int value);

    /** The samples a rating of the part is about. */
    static juce::StringArray ratedSamples (const Part& part, const Song& song);

    //==============================================================================================
    // The edit context, on the job the hooks serve (see EditContext for each one's thread).

    Song openSongCopy() const override;
    juce::File songFolder() const override;
    void withLock (const std::function<void (EditArgs&, Status&)>& fn) override;
    void withOpenSong (const std::function<void (Song&, Status&)>& fn) override;
    void publish (Song song, std::vector<model::TrackInfo> trackInfos) override;
    void openSong (Song song, std::vector<model::TrackInfo> trackInfos, const juce::File& folder) override;
    void saveSession() override;
    void afterNextSave (std::function<void()> then) override;
    void noteChainChange() override;
    void noteDrumSwap (const juce::String& sampleName) override;
    void setStage (Stage stage, float progress, const juce::String& message) override;
    void dropTrackEdits (int track) override;
    void queueEdit (int track, EditOp op) override;
    bool shouldExit() const override;
    job::Session session() const override;
    void setSession (job::Session session) override;
    int nextEditNumber() override;
    bool renderPart (const Song& song, const Part& part, const RenderSettings& settings, juce::AudioBuffer<float>& out) override;
    model::TrackInfo describeTrack (const Part& part, const juce::File& stem, const Song& song) const override;
    void writeMidi (const Song& song, const juce::File& file) const override;
    bool renderSong (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                     std::function<void (float)> progress, std::function<bool()> cancel) override;
    juce::File songHelper (const Song& song, const Rendered& rendered) override;
    int tuneFor (const juce::String& path, int key, bool minor) override;
    juce::File rebuildMix (const Song& song, const std::vector<model::TrackInfo>& tracks) override;
    void refreshUsable() override;
    std::shared_ptr<const Library> usable() const override;
    /** The library as the job thread reads it (only the job thread changes it). Job thread. */
    const Library& jobLibrary() const override { return library; }
    library::SampleFeatures& sampleFeatures() override { return features; }
    library::Taste& taste() override { return tasteRecord; }
    /** Drum loops cut into kits, cached for the job's life; cuts in the app folder's "kit cuts". Job thread. */
    library::KitCuts& kitCuts() override { return kits; }
    void rate (int track, int value) override;
    juce::File appFolder() const override { return config.appFolder; }

private:
    SongJob& boundJob() const;

    template <typename Fn> void locked (SongJob& job, Fn&& fn) const
    {
        job.withLock ([&] (SongJob::EditArgs&, SongJob::Status&) { fn(); });
    }

    Config config;
    EditDispatcher edits;
    std::atomic<SongJob*> servedJob{ nullptr }; // the job the hooks serve: set by context() before it is used

    // Guarded by the job lock.
    job::Session state;
    Library library;
    std::shared_ptr<const Library> usableLibrary = std::make_shared<const Library>();
    library::PackSources sources;
    library::SampleFeatures features;
    library::Taste tasteRecord;
    work::LibraryUpkeep libraryUpkeep{ *this };
    library::KitCuts kits; // job thread only
    bool opening = false;  // a reopened song is not written back while it is installed

    SongWriter songWriter{ *this };
};
} // namespace sv::song::work
