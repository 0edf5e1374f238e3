#pragma once

// What the song job's edits and its song writer may use of the job: the open song and the job's
// lock, the session beside the song, rendering and describing a part, and the library with what
// the job knows about its samples. The job's work implements it; a test hands an edit a fake one.
// Each method says which thread may call it ("job thread": the thread that runs the edits).

#include "song/files/StemFile.h"
#include "song/job/EditArgs.h"
#include "song/job/SessionFile.h"
#include "song/job/SongJobStatus.h"
#include "song/library/Library.h"
#include "song/model/Song.h"
#include "song/model/TrackInfo.h"
#include "song/render/Rendered.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace sv::song::inline library
{
class KitCuts;
class SampleFeatures;
class Taste;
} // namespace sv::song::library

namespace sv::song::inline job
{
class EditContext
{
public:
    virtual ~EditContext() = default;

    //==============================================================================================
    // The open song and the job's state.

    /** A copy of the open song. Any thread. */
    virtual Song openSongCopy() const = 0;

    /** The open song's folder; empty when it has none. Any thread. */
    virtual juce::File songFolder() const = 0;

    /** Runs fn with the job lock held (it is recursive): the argument stores and the status. Any thread. */
    virtual void withLock (const std::function<void (EditArgs&, Status&)>& fn) = 0;

    /** Runs fn with the lock held on the open song itself, for a change committed without a new
        song version; fn keeps status.song in step. Any thread. */
    virtual void withOpenSong (const std::function<void (Song&, Status&)>& fn) = 0;

    /** Makes song the open song with its track descriptions, raises the song version and saves
        the session, in one holding of the lock. Job thread. */
    virtual void publish (Song song, std::vector<model::TrackInfo> trackInfos) = 0;

    /** A newly written song in its folder: as publish, and the undo list starts empty. Job thread. */
    virtual void openSong (Song song, std::vector<model::TrackInfo> trackInfos, const juce::File& folder) = 0;

    /** Writes the open song's "song.json"; on failure sets the failed stage. Job thread, with the lock held. */
    virtual void saveSession() = 0;

    /** Runs then once the next save of the session is written; dropped when that save fails.
        Call with the lock held, in the holding that publishes the change. Any thread. */
    virtual void afterNextSave (std::function<void()> /*then*/) {}
    /** Tells the player that a track's chain changed in the open song. Any thread. */
    virtual void noteChainChange() = 0;

    /** Records a drum swap's new sample name for the track editor. Any thread. */
    virtual void noteDrumSwap (const juce::String& sampleName) = 0;

    /** Sets stage, progress and message together. Any thread. */
    virtual void setStage (Stage stage, float progress, const juce::String& message) = 0;

    /** A track was removed: queued pairs and per-track argument entries of later tracks move
        down one, those of the track are dropped. Call with the lock held, in the holding that
        publishes the removal. Any thread. */
    virtual void dropTrackEdits (int track) = 0;

    /** Appends a pair to the job's edit queue; inside withLock it joins that holding, and the job
        thread finds it before it waits again. Any thread. */
    virtual void queueEdit (int /*track*/, EditOp /*op*/) {}

    /** True once the job is being destroyed: long work should stop. Any thread. */
    virtual bool shouldExit() const = 0;

    /** A long render's progress (fraction 0 to 1) as the status's progress, which keeps room for
        the steps before and after it. Any thread. */
    void reportProgress (float fraction)
    {
        withLock ([fraction] (EditArgs&, Status& status) { status.progress = 0.05f + 0.9f * fraction; });
    }

    /** Writes an edit's stem; a write that fails (a full disk) sets the failed stage and counts as a
        failed save, so the edit says it wasn't saved rather than that it changed nothing. Job thread. */
    bool writeEditStem (const juce::File& stem, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        if (files::writeStem (stem, audio, sampleRate))
            return true;
        withLock (
            [] (EditArgs&, Status& status)
            {
                status.stage = job::failed;
                status.progress = 0.0f;
                status.message = couldNotSaveSong;
                ++status.saveFailures;
            });
        return false;
    }

    /** Tells the user which step a long edit is on: the status sentence and the edit note. Any thread. */
    void reportStep (const juce::String& text)
    {
        withLock (
            [&text] (EditArgs&, Status& status)
            {
                status.message = text;
                status.note = text;
                status.noteTime = juce::Time::getMillisecondCounter();
            });
    }

    //==============================================================================================
    // The session beside the open song.

    /** A copy of the session, and its replacement (for the writer). Any thread. */
    virtual Session session() const = 0;
    virtual void setSession (Session session) = 0;

    /** Raises the session's edit counter and returns its new value. Any thread. */
    virtual int nextEditNumber() = 0;

    //==============================================================================================
    // Rendering and describing parts.

    /** Renders one part of song into a stereo buffer at the settings' rate; false when nothing
        could be rendered or the job is exiting. Job thread. */
    virtual bool renderPart (const Song& song, const Part& part, const RenderSettings& settings, juce::AudioBuffer<float>& out) = 0;

    /** The description of a track, against the job's library. Any thread. */
    virtual model::TrackInfo describeTrack (const Part& part, const juce::File& stem, const Song& song) const = 0;

    /** Writes the song's MIDI file. Job thread. */
    virtual void writeMidi (const Song& song, const juce::File& file) const = 0;

    //==============================================================================================
    // Whole-song renders, for the edits that reshape the song. Each stands in for nothing (a
    // failed render, no helper, no key known, no mix) until the job's work provides it.

    /** Renders the whole song into folder (stems, full mix, MIDI, plan) and fills rendered;
        progress gets fractions 0 to 1, cancel stops it. False on failure or cancel. Job thread. */
    virtual bool renderSong (const Song&, const RenderSettings&, const juce::File& /*folder*/, Rendered&,
                             std::function<void (float)> /*progress*/, std::function<bool()> /*cancel*/)
    {
        return false;
    }

    /** Writes the DAW helper files of a rendered song; the helper device file, or a missing one. Job thread. */
    virtual juce::File songHelper (const Song&, const Rendered&) { return {}; }

    /** The shift (-5..+6) that brings a library loop to the key; 99 when its key can't be known. Job thread. */
    virtual int tuneFor (const juce::String& /*path*/, int /*key*/, bool /*minor*/) { return 99; }

    /** Writes the song's full mix again from the tracks' stems into the song folder; the file
        written, or an empty one. Job thread, without the lock. */
    virtual juce::File rebuildMix (const Song&, const std::vector<model::TrackInfo>&) { return {}; }

    //==============================================================================================
    // The library and what the job knows about its samples.

    /** Rebuilds the usable library from the library and the pack switches. Any thread. */
    virtual void refreshUsable() = 0;

    /** The usable library as it was last rebuilt; readers keep this snapshot while they pick. Any thread. */
    virtual std::shared_ptr<const Library> usable() const = 0;

    /** The whole library as the job thread reads it (only the job thread changes it). Job thread. */
    virtual const Library& jobLibrary() const = 0;

    /** The measured features of samples. Job thread. */
    virtual library::SampleFeatures& sampleFeatures() = 0;

    /** The taste record (it has its own lock). Any thread. */
    virtual library::Taste& taste() = 0;

    /** Drum loops cut into kits, cached for the job's life. Job thread. */
    virtual library::KitCuts& kitCuts() = 0;

    /** Loves (+1) or rejects (-1) a track's sound in the taste record; a rejected track is swapped
        at once. Job thread. */
    virtual void rate (int track, int value) = 0;

    /** The folder the job's own files live in. Any thread. */
    virtual juce::File appFolder() const = 0;
};
} // namespace sv::song::job
