/*
 * Runs the job thread's loop and the calls through which other threads hand it work. A submit call
 * stores one request under the lock and wakes the thread; the loop takes queued edits first, then
 * a library rescan, then the request, and leaves the remaining time to the listen hook. Results go
 * out through publish(), which replaces the open song and the status copy together and makes a
 * save. Saves are made under the lock but written after it is released, so a SaveScope must be
 * declared before the ScopedLock it covers.
 */
#include "song/job/SongJob.h"

#include "base/SafeFile.h"
#include "song/job/SongStorage.h"
#include "song/job/TrackShift.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

namespace sv::song::inline job
{
namespace
{
    const juce::String outOfMemory = "not enough memory for a song this long. try sketch, or a shorter reference.";
    const juce::String unknownFailure = "something went wrong writing the song.";
    const juce::String couldNotSave = couldNotSaveSong;

    // A stack rather than a flag, as one thread can nest scopes of the same job and also hold
    // scopes of different jobs.
    thread_local std::vector<const SongJob*> saveScopes; // the jobs this thread's open SaveScopes belong to
} // namespace

SongJob::SaveScope::SaveScope (SongJob& j) : job (j)
{
    saveScopes.push_back (&job);
}

SongJob::SaveScope::~SaveScope()
{
    saveScopes.pop_back();
    // Only the outermost scope of a job writes. openSong() pushes the job, publish() and
    // saveSession() push it again; the two inner scopes still find an entry here, and the last one
    // runs after openSong()'s ScopedLock, declared later, has let go.
    if (std::find (saveScopes.begin(), saveScopes.end(), &job) == saveScopes.end())
        job.flushSaves();
}

SongJob::SongJob (Hooks h) : juce::Thread ("Sky Vendale song mode", threadStackBytes), hooks (std::move (h))
{
    songStorage::join (*this);
}

SongJob::~SongJob()
{
    songStorage::leave (*this);
    // The exit flag goes up before notify(), so a thread sleeping in wait (-1) wakes to a loop
    // condition that is already false.
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);
    // The thread can queue nothing more by now, so this writes what is left before the queue is
    // destroyed.
    flushSaves();
}

void SongJob::start()
{
    // startThread() clears the exit flag; the second test is there for a call that arrives after
    // exit was asked for.
    if (!isThreadRunning() && !threadShouldExit())
        startThread (juce::Thread::Priority::low);
}

// A notification sent while the thread is busy is kept until its next wait, so work stored between
// the loop's last check and wait (-1) isn't slept through.
void SongJob::wake()
{
    start();
    notify();
}

//==================================================================================================
// Requests

void SongJob::submitReference (const juce::File& recording)
{
    {
        const juce::ScopedLock sl (lock);
        // An open request uses the same field, so file and kind are set in one holding of the lock
        // and can't be mixed from two calls.
        requestFile = recording;
        request = RequestKind::fromReference;
    }
    wake();
}

void SongJob::submitWrite (WriteRequest r)
{
    {
        const juce::ScopedLock sl (lock);
        requestWrite = std::move (r);
        request = RequestKind::write;
    }
    wake();
}

void SongJob::submitOpen (const juce::File& songFolder)
{
    {
        const juce::ScopedLock sl (lock);
        // The same folder on disk, not merely a path that differs in letter case.
        if (file::isSameFolder (songFolder, folder))
            return;
        requestFile = songFolder;
        request = RequestKind::openSaved;
    }
    // Unlike wake(), this doesn't start the thread: on a job not started yet, the request stays
    // stored until something calls start().
    notify();
}

void SongJob::submitOpenTake (int take)
{
    {
        const juce::ScopedLock sl (lock);
        if (take < 0 || take >= status.takes.size())
            return;
        const auto chosen = status.takes[take];
        // While a song is open, a path that differs only in letter case also counts as the open
        // take.
        if (file::isSameFolder (chosen, folder) ||
            (status.songOpen && folder.getFullPathName().equalsIgnoreCase (chosen.getFullPathName())))
            return; // that take is already open
        requestFile = chosen;
        request = RequestKind::openSaved;
    }
    notify();
}

void SongJob::submitRename (const juce::String& newName)
{
    {
        const juce::ScopedLock sl (lock);
        if (!status.songOpen)
            return;
        requestName = newName;
        request = RequestKind::renameOpenSong;
    }
    notify();
}

void SongJob::rescanLibrary (juce::Array<juce::File> roots)
{
    {
        const juce::ScopedLock sl (lock);
        scanFolders = std::move (roots);
        rescanWanted = true;
        // Set by the caller, not when the scan begins, so the status shows the scan from this call
        // on.
        status.scanning = true;
    }
    wake();
}

//==================================================================================================
// The thread

void SongJob::run()
{
    const juce::ScopedNoDenormals noDenormals;

    if (hooks.startUp)
        guarded ([this] { hooks.startUp (*this); });

    // Each branch that did work goes back to the top, so an edit queued during a rescan, a request
    // or a listen slice is taken before anything else continues.
    while (!threadShouldExit())
    {
        std::vector<QueuedEdit> taken;
        {
            const juce::ScopedLock sl (lock);
            // Swapping empties the queue at once, and other threads can add edits while this batch
            // is applied without the lock.
            taken.swap (edits);
        }

        if (!taken.empty())
        {
            applyEdits (taken);
            const juce::ScopedLock sl (lock);
            // Edits that arrived while the batch ran keep the flag up; the next round takes them.
            status.editsPending = !edits.empty();
            continue;
        }

        bool rescan = false;
        juce::Array<juce::File> roots;
        {
            const juce::ScopedLock sl (lock);
            if (rescanWanted)
            {
                // Cleared before the scan: a rescanLibrary() call during it raises the flag again,
                // which keeps scanning true below and brings another round with the new roots.
                rescanWanted = false;
                roots = scanFolders;
                rescan = true;
            }
        }
        if (rescan)
        {
            if (hooks.rescan)
                guarded ([&] { hooks.rescan (*this, roots); });
            const juce::ScopedLock sl (lock);
            status.scanning = rescanWanted;
            continue;
        }

        bool hadRequest = false;
        {
            const juce::ScopedLock sl (lock);
            // Only a look; handleRequest() takes the request in a second holding, so one that
            // replaces it in between is the one handled.
            hadRequest = request != RequestKind::none;
        }
        if (hadRequest)
        {
            handleRequest();
            continue;
        }

        // Stays false when the hook is not set or throws, so the thread sleeps until notified
        // instead of repeating a failing slice.
        bool more = false;
        if (hooks.listen)
            guarded ([&] { more = hooks.listen (*this); });
        if (!more)
            wait (-1);
    }
}

void SongJob::handleRequest()
{
    RequestKind kind = RequestKind::none;
    juce::File file;
    juce::String name;
    WriteRequest writeArgs;
    {
        const juce::ScopedLock sl (lock);
        kind = request;
        // Emptied as it is taken, so a request submitted while the hook runs is kept for the next
        // round.
        request = RequestKind::none;
        file = requestFile;
        name = requestName;
        writeArgs = requestWrite;
    }

    guarded (
        [&]
        {
            switch (kind)
            {
                case RequestKind::fromReference:
                    if (hooks.analyseReference)
                        hooks.analyseReference (*this, file);
                    break;
                case RequestKind::write:
                    if (hooks.write)
                        hooks.write (*this, writeArgs);
                    break;
                case RequestKind::openSaved:
                    if (hooks.openSaved)
                        hooks.openSaved (*this, file);
                    break;
                case RequestKind::renameOpenSong:
                    if (hooks.renameOpenSong)
                        hooks.renameOpenSong (*this, name);
                    break;
                case RequestKind::none:
                    break;
            }
        });
    // Also counted when the hook threw or isn't set, as guarded() returns either way; the count
    // says handled, not succeeded.
    ++handledRequests;
}

bool SongJob::guarded (const std::function<void()>& work)
{
    // Nothing may escape the thread: an exception leaving run() would end the host process.
    try
    {
        work();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc is itself a std::exception, so its handler has to come first to give its own
        // message.
        setStage (job::failed, 0.0f, outOfMemory);
    }
    catch (const std::exception& e)
    {
        setStage (job::failed, 0.0f, "something went wrong: " + juce::String (juce::CharPointer_UTF8 (e.what())));
    }
    catch (...)
    {
        setStage (job::failed, 0.0f, unknownFailure);
    }
    return false;
}

//==================================================================================================
// Edits and undo

void SongJob::applyEdits (std::vector<QueuedEdit> taken)
{
    for (size_t next = 0; next < taken.size();)
    {
        if (threadShouldExit())
            return;
        // next already points past this edit, so the rebuilding below touches only the edits still
        // to come.
        const auto edit = taken[next++];
        if (edit.op == EditOp::undo)
            guarded ([this] { undo(); });
        else
            applyOne (edit);

        // The rest of this batch was queued against the tracks as they were before a removal.
        std::vector<int> removed;
        {
            const juce::ScopedLock sl (lock);
            removed.swap (removedTracks);
        }
        for (int track : removed)
        {
            // dropTrackEdits() shifted the shared queue, but this batch was swapped out of it
            // before. If the edit removed track 2, a waiting edit for track 4 must now go to track
            // 3, and one for track 2 is dropped.
            std::vector<QueuedEdit> rest (taken.begin() + (std::ptrdiff_t) next, taken.end());
            job::shiftQueued (rest, track);
            taken.resize (next);
            taken.insert (taken.end(), rest.begin(), rest.end());
        }
    }
}

void SongJob::applyOne (const QueuedEdit& edit)
{
    // Everything undo needs is copied before the hook runs, as the hook replaces the song and the
    // track list.
    Snapshot snapshot;
    int versionBefore = 0;
    {
        const juce::ScopedLock sl (lock);
        snapshot.song = song;
        snapshot.trackInfos = status.trackInfos;
        std::vector<juce::String> names;
        names.reserve (status.trackInfos.size());
        for (auto& info : status.trackInfos)
            names.push_back (info.name);
        // Made from the names before the edit, so a deleted track can still be named in the undo
        // label.
        snapshot.label = job::editLabel (edit.track, edit.op, names);
        snapshot.removedTrack = edit.op == EditOp::deleteTrack ? edit.track : -1;
        snapshot.op = edit.op;
        // A whole-song render leaves its files in a folder of its own: undo points back at the old ones.
        if (edit.op == EditOp::arrangement || edit.op == EditOp::tempoChange)
        {
            snapshot.rendered = status.rendered;
            // Only the copy lets go of the mix audio; otherwise the undo list would keep it alive.
            snapshot.rendered->mixAudio.reset();
        }
        versionBefore = status.songVersion;
    }

    bool ok = true;
    if (hooks.applyEdit)
        ok = guarded ([&] { hooks.applyEdit (*this, edit); });

    // An edit that threw leaves no undo entry, nor does an operation that keeps no snapshot.
    if (!ok || !job::editKeepsSnapshot (edit.op))
        return;

    const juce::ScopedLock sl (lock);
    // An unchanged version means the hook published nothing, and an undo entry would then bring
    // back the state already shown.
    if (status.songOpen && status.songVersion != versionBefore && !snapshot.trackInfos.empty())
    {
        snapshots.push_back (std::move (snapshot));
        // The oldest entry is at the front and is dropped; undo() takes from the back.
        if ((int) snapshots.size() > job::maxSnapshots)
            snapshots.erase (snapshots.begin());
        status.undoLabel = snapshots.back().label;
    }
}

void SongJob::undo()
{
    Snapshot snapshot;
    {
        const juce::ScopedLock sl (lock);
        if (snapshots.empty() || !status.songOpen)
            return;
        snapshot = std::move (snapshots.back());
        snapshots.pop_back();
    }

    juce::File mix;
    // Done before the lock is taken, from the local snapshot, so readers of the status don't wait
    // for the mix.
    if (hooks.rebuildMix)
        mix = hooks.rebuildMix (*this, snapshot.song, snapshot.trackInfos);

    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    // The old render goes back first and the rebuilt mix then replaces its mix; without a rebuilt
    // one, the mix already there stays.
    if (snapshot.rendered)
        status.rendered = std::move (*snapshot.rendered);
    if (mix != juce::File())
        status.rendered.mix = mix;
    // The MIDI file follows edits that move notes back.
    if ((snapshot.op == EditOp::keyChange || snapshot.op == EditOp::notes) && hooks.writeMidi && status.rendered.midi != juce::File())
        hooks.writeMidi (*this, snapshot.song, status.rendered.midi);
    song = snapshot.song;
    status.song = std::move (snapshot.song);
    status.trackInfos = std::move (snapshot.trackInfos);
    // The stems the player loads follow the descriptions, also across a removed or added track.
    status.rendered.stems.clear();
    // A track without an absolute path gets an empty File, so stem i still belongs to track i.
    for (auto& info : status.trackInfos)
        status.rendered.stems.push_back (juce::File::isAbsolutePath (info.file) ? juce::File (info.file) : juce::File());
    if (snapshot.removedTrack >= 0)
    {
        // The counter lets a reader tell two restores at the same track index apart.
        status.restoredTrack = snapshot.removedTrack;
        ++status.restoreCount;
    }
    status.message = "undone: " + snapshot.label;
    status.undoLabel = snapshots.empty() ? juce::String() : snapshots.back().label;
    // The version rises on undo too, rather than returning to its old value, so a reader comparing
    // versions sees a change.
    ++status.songVersion;
    saveSession();
}

//==================================================================================================
// Publishing

void SongJob::setStage (Stage stage, float progress, const juce::String& message)
{
    if (juce::SystemStats::getEnvironmentVariable ("SV_TIMING", {}).isNotEmpty())
    {
        auto now = juce::Time::getMillisecondCounterHiRes();
        // The time printed belongs to the stage before this message: a last call at 1000 ms and
        // this one at 3500 ms give +2.5 s. The first call finds -1 and prints 0.0.
        auto last = lastStageTimeMs.exchange (now);
        if (last < 0.0)
            last = now;
        std::fprintf (stderr, "[timing] +%.1f s  -> %s\n", (now - last) / 1000.0, message.toRawUTF8());
    }

    const juce::ScopedLock sl (lock);
    status.stage = stage;
    status.progress = progress;
    status.message = message;
}

void SongJob::publish (Song newSong, std::vector<TrackInfo> trackInfos)
{
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    // Two copies are kept: the job works on song, while readers get copies of status.song.
    song = newSong;
    status.song = std::move (newSong);
    status.trackInfos = std::move (trackInfos);
    ++status.songVersion;
    saveSession();
}

void SongJob::openSong (Song newSong, std::vector<TrackInfo> trackInfos, const juce::File& songFolder)
{
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    // Set before publish(), whose save may take its path from folder. The lock is recursive, so
    // publish() can take it again and the new folder never shows with the old song.
    folder = songFolder;
    status.songOpen = true;
    snapshots.clear();
    status.undoLabel = {};
    publish (std::move (newSong), std::move (trackInfos));
}

void SongJob::saveSession()
{
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    std::function<bool()> write;
    // Taken out whichever way the save goes, so the steps belong to this save alone; when it fails
    // or there is nothing to write, they are dropped.
    const auto then = std::exchange (afterSave, {});
    if (hooks.sessionSave)
    {
        write = hooks.sessionSave (*this);
    }
    else if (hooks.saveSession)
    {
        // This hook reports its result at once and nothing is queued, so the steps run here, still
        // under the lock.
        if (!hooks.saveSession (*this))
            saveFailed();
        else
            for (const auto& step : then)
                step();
        return;
    }
    else if (folder != juce::File())
    {
        // The song is captured by value, as the write runs after the lock is released and the open
        // song may have changed by then.
        write = [file = folder.getChildFile (file::songFileName), copy = song]
        { return file::saveSong (file, copy, juce::var (new juce::DynamicObject())); };
    }
    // Joining the steps to the write makes them run only after it succeeded, and before any later
    // save is written.
    if (write && !then.empty())
        write = [write, then]
        {
            if (!write())
                return false;
            for (const auto& step : then)
                step();
            return true;
        };
    if (write)
    {
        // Queued while the job's lock is still held, so the queue has the same order as the
        // changes.
        const std::lock_guard queue (saveQueueLock);
        pendingSaves.push_back (std::move (write));
    }
}

void SongJob::afterNextSave (std::function<void()> then)
{
    const juce::ScopedLock sl (lock);
    if (then)
        afterSave.push_back (std::move (then));
}

void SongJob::flushSaves()
{
    bool failed = false;
    {
        // Held for the whole round, so a second thread can't write a newer save while an older one
        // is still on its way to the disk.
        const std::lock_guard writing (saveWriteLock);
        for (;;)
        {
            std::function<bool()> write;
            {
                // Held only to take one entry: other threads can queue saves during a write, and
                // this loop picks those up too.
                const std::lock_guard queue (saveQueueLock);
                if (pendingSaves.empty())
                    break;
                write = std::move (pendingSaves.front());
                pendingSaves.pop_front();
            }
            try
            {
                // The write stands first in the expression, so an earlier failure doesn't skip it.
                failed = !write() || failed;
            }
            catch (...)
            {
                // The destructor also comes through here, where an escaping exception would end
                // the process.
                failed = true;
            }
        }
    }
    if (failed) // after the writing lock: setStage takes the job's lock
        saveFailed();
}

void SongJob::saveFailed()
{
    setStage (job::failed, 0.0f, couldNotSave);
    const juce::ScopedLock sl (lock);
    // A later stage can replace the message, but the count still shows that a save failed. A round
    // of flushSaves() adds one, however many of its writes failed.
    ++status.saveFailures;
}

Song SongJob::openSongCopy() const
{
    const juce::ScopedLock sl (lock);
    return song;
}

SongJob::EditArgs SongJob::editArgs() const
{
    const juce::ScopedLock sl (lock);
    return args;
}

void SongJob::moveSongFolder (const juce::File& newFolder, const std::function<void (Snapshot&)>& fix)
{
    const juce::ScopedLock sl (lock);
    // Changes the folder and, through fix, the undo snapshots only; paths in the status stay as
    // they are, and no save is made.
    folder = newFolder;
    if (fix)
        for (auto& snapshot : snapshots)
            fix (snapshot);
}

juce::File SongJob::songFolder() const
{
    const juce::ScopedLock sl (lock);
    return folder;
}

juce::Array<juce::File> SongJob::filesInUse() const
{
    juce::Array<juce::File> files;
    const auto addRendered = [&files] (const Rendered& r)
    {
        for (const auto& f : { r.midi, r.mix, r.plan })
            files.add (f);
        for (const auto& f : r.stems)
            files.add (f);
    };
    const auto addTracks = [&files] (const std::vector<TrackInfo>& infos)
    {
        // The same test undo() uses for stems: an empty or relative name stands for no file.
        for (const auto& info : infos)
            if (info.file.isNotEmpty() && juce::File::isAbsolutePath (info.file))
                files.add (juce::File (info.file));
    };
    const juce::ScopedLock sl (lock);
    addRendered (status.rendered);
    addTracks (status.trackInfos);
    for (const auto& snapshot : snapshots)
    {
        addTracks (snapshot.trackInfos);
        if (snapshot.rendered)
            addRendered (*snapshot.rendered);
    }
    // Unset files and tracks without a stem leave empty entries, which go here. A file held by
    // both the status and a snapshot stays listed twice.
    files.removeIf ([] (const juce::File& f) { return f == juce::File(); });
    return files;
}

void SongJob::clearReference()
{
    const juce::ScopedLock sl (lock);
    status.hasReference = false;
    status.referenceName = {};
    status.profileName = {};
    status.reference = Profile{};
}

void SongJob::withLock (const std::function<void (EditArgs&, Status&)>& fn)
{
    // fn may call saveSession(); the scope makes that write wait until the lock is released.
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    fn (args, status);
}

void SongJob::dropTrackEdits (int track)
{
    const juce::ScopedLock sl (lock);
    job::shiftQueued (edits, track);
    job::shiftArgs (args, track);
    // Left for applyEdits(), which shifts the rest of its own batch once the current edit returns.
    removedTracks.push_back (track);
}

void SongJob::setRating (const juce::String& key, int rating)
{
    // A lock of its own, so storing a rating doesn't wait for the job's lock. A second rating for
    // the same key replaces the first.
    const juce::ScopedLock sl (tasteLock);
    trackRatings[key] = rating;
}
} // namespace sv::song::job
