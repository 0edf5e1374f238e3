/*
 * Tests SongJob's queue, thread and undo with hooks that log or change a small song instead of
 * doing real work. Log collects what the hooks saw, and Gate holds the job thread inside a hook so
 * that a test can fill the queue while nothing is taken from it. editHooks stands in for the edit
 * dispatcher: it copies the open song, changes it and publishes it, and an edit that publishes
 * nothing counts as no change. Tests queue requests from their own thread, poll until the job has
 * caught up, then check order, messages, versions and arguments.
 */
#include "song/job/SongJob.h"
#include "song/model/SongFolder.h"

#include "JobWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

using sv::song::SongJob;
using EditOp = SongJob::EditOp;
using Pairs = std::vector<std::pair<int, EditOp>>;

namespace
{
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 10000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

/** What the hooks saw, in order; shared between the job thread and the test. */
struct Log
{
    void add (const juce::String& s)
    {
        std::lock_guard g (m);
        entries.add (s);
    }
    // Returns a copy made under the lock, so the caller can compare it while the job thread goes
    // on adding.
    juce::StringArray get() const
    {
        std::lock_guard g (m);
        return entries;
    }
    int size() const { return get().size(); }
    // Mutable so that get(), which is const, can lock it.
    mutable std::mutex m;
    juce::StringArray entries;
};

/** Holds the job thread inside a hook until the test lets it go. */
struct Gate
{
    // The wait ends after 20 s even without a release, so a test that fails early can't hold the
    // job thread for good.
    void pass()
    {
        entered.signal();
        release.wait (20000);
    }
    // Both events reset themselves: one signal lets one wait through, and a signal sent before the
    // wait is kept.
    juce::WaitableEvent entered, release;
};

sv::song::Song makeSong (int tracks)
{
    sv::song::Song s;
    s.title = "test";
    s.sections = { { "verse", 0, 8, 0.5f } };
    for (int i = 0; i < tracks; ++i)
    {
        sv::song::Part p;
        // These names turn up in the undo labels, as in "pitch track 1".
        p.name = i == 0 ? "drums" : "track " + std::to_string (i);
        p.kind = i == 0 ? sv::song::PartKind::drums : sv::song::PartKind::lead;
        s.parts.push_back (p);
    }
    return s;
}

// One entry for each part, in the same order, so that an index means the same track in both lists.
std::vector<SongJob::TrackInfo> infosOf (const sv::song::Song& s)
{
    std::vector<SongJob::TrackInfo> infos;
    for (auto& p : s.parts)
    {
        SongJob::TrackInfo info;
        info.name = p.name;
        infos.push_back (info);
    }
    return infos;
}

/** A stand-in dispatcher: pitch sets the part's shift to a running count, delete removes a part,
    notes applies the stored list; everything is logged. */
SongJob::Hooks editHooks (Log& log, int& counter)
{
    SongJob::Hooks hooks;
    // Log and counter are held by reference, so a test has to declare them before the job.
    hooks.applyEdit = [&log, &counter] (SongJob& job, const SongJob::QueuedEdit& e)
    {
        // Logged before the range check, so edits for missing tracks are recorded too.
        log.add (juce::String ((int) e.op) + "@" + juce::String (e.track));
        auto song = job.openSongCopy();
        if (e.track < 0 || e.track >= (int) song.parts.size())
            return;
        switch (e.op)
        {
            case EditOp::pitchUp:
            // Handled just like pitchUp, so a difference in what undo keeps must come from the job
            // and not from here.
            case EditOp::rateUp:
                // The count goes up with each applied edit, so the shift tells which edit was the
                // last to take effect.
                song.parts[(size_t) e.track].pitchSemis = ++counter;
                break;
            case EditOp::deleteTrack:
                song.parts.erase (song.parts.begin() + e.track);
                break;
            case EditOp::notes:
                // The notes are read when the edit runs, not when it was queued, so a later
                // setNotes wins.
                song.parts[(size_t) e.track].notes = job.editArgs().notes[e.track];
                break;
            case EditOp::region:
            {
                auto r = job.editArgs().regions[e.track];
                log.add ("region " + juce::String (r.first) + "+" + juce::String (r.second));
                // Logs the stored range and leaves without publishing, so region edits raise no
                // version here.
                return;
            }
            default:
                return; // changes nothing
        }
        // Reached only by edits that changed the copy. Publishing is what raises the song version.
        job.publish (song, infosOf (song));
    };
    return hooks;
}
} // namespace

TEST (SongJob, EditsGoBeforeAPendingRequestAndOnlyTheLatestRequestRuns)
{
    Log log;
    Gate gate;
    SongJob::Hooks hooks;
    hooks.write = [&] (SongJob&, const SongJob::WriteRequest&)
    {
        log.add ("write");
        gate.pass();
    };
    hooks.openSaved = [&] (SongJob&, const juce::File& f) { log.add ("open " + f.getFileName()); };
    hooks.applyEdit = [&] (SongJob&, const SongJob::QueuedEdit& e) { log.add ("edit " + juce::String ((int) e.op)); };
    SongJob job (hooks);

    job.submitWrite ({});
    // Once the write hook has been entered the thread is held there, so everything below is queued
    // before any of it can run.
    ASSERT_TRUE (gate.entered.wait (10000));
    job.submitOpen (juce::File ("/songs/a"));
    // Replaces the waiting request for folder a, which therefore never reaches the hook.
    job.submitOpen (juce::File ("/songs/b"));
    job.editTrack (3, EditOp::reverse);
    job.editTrack (3, EditOp::reverse); // no coalescing
    EXPECT_TRUE (job.getStatus().editsPending);
    gate.release.signal();

    // One write, two edits and one open make four entries.
    ASSERT_TRUE (waitFor ([&] { return log.size() == 4; }));
    EXPECT_EQ (log.get(), juce::StringArray ({ "write", "edit 1", "edit 1", "open b" }));
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
}

TEST (SongJob, ExceptionsBecomeTheFailedStageAndTheThreadGoesOn)
{
    struct Case
    {
        std::function<void()> toThrow;
        const char* message;
    };
    // One case for running out of memory, one for an ordinary exception with its text, and one for
    // a thrown value that isn't a std::exception.
    const Case cases[] = {
        { [] { throw std::bad_alloc(); }, "not enough memory for a song this long. try sketch, or a shorter reference." },
        { [] { throw std::runtime_error ("x"); }, "something went wrong: x" },
        { [] { throw 42; }, "something went wrong writing the song." },
    };
    for (auto& c : cases)
    {
        Log log;
        int counter = 0;
        auto hooks = editHooks (log, counter);
        hooks.write = [&] (SongJob& job, const SongJob::WriteRequest&)
        {
            // Sets a progress above zero, so the check for 0 below shows that the failure reset
            // it.
            job.setStage (sv::song::job::writing, 0.4f, "writing");
            c.toThrow();
        };
        // Copied before the hook is replaced, and captured by value below; otherwise the wrapper
        // would end up calling itself.
        auto dispatcher = hooks.applyEdit;
        hooks.applyEdit = [&, dispatcher] (SongJob& job, const SongJob::QueuedEdit& e)
        {
            if (e.op == EditOp::reverse)
                c.toThrow();
            dispatcher (job, e);
        };
        SongJob job (hooks);
        auto song = makeSong (2);
        job.openSong (song, infosOf (song), {});

        job.submitWrite ({});
        ASSERT_TRUE (waitFor ([&] { return job.getStatus().stage == sv::song::job::failed; })) << c.message;
        auto status = job.getStatus();
        EXPECT_EQ (status.progress, 0.0f);
        EXPECT_EQ (status.message, c.message);

        // an edit that throws is reported the same way; the next pair still runs and no snapshot is kept
        job.setStage (sv::song::job::done, 1.0f, {});
        job.editTrack (1, EditOp::reverse);
        job.editTrack (1, EditOp::pitchUp);
        // The reverse throws before it gets to the logging dispatcher, so the one entry is the
        // pitch edit.
        ASSERT_TRUE (waitFor ([&] { return log.size() == 1 && !job.getStatus().editsPending; })) << c.message;
        status = job.getStatus();
        EXPECT_EQ (status.message, c.message);
        EXPECT_EQ (status.undoLabel, "pitch track 1");
        // The counter has moved once, so the failed edit left no trace in the song.
        EXPECT_EQ (job.openSongCopy().parts[1].pitchSemis, 1);
    }
}

TEST (SongJob, UndoKeepsFortySnapshotsAndRestoresInOrder)
{
    Log log;
    int counter = 0;
    SongJob job (editHooks (log, counter));

    // undo with nothing open or nothing to undo changes nothing
    job.editTrack (-1, EditOp::undo);
    job.editTrack (1, EditOp::pitchUp); // no song open: the stand-in changes nothing
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    EXPECT_EQ (job.getStatus().message, "");

    auto song = makeSong (2);
    job.openSong (song, infosOf (song), {});
    // One more edit than the undo list holds. The attempt before the song was open returned early
    // and didn't count, so these give shifts 1 to 41.
    for (int i = 0; i < 41; ++i)
        job.editTrack (1, EditOp::pitchUp);
    job.editTrack (1, EditOp::rateUp);  // changes the song but never keeps a snapshot
    job.editTrack (1, EditOp::reverse); // changes nothing: no snapshot
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    // The 41 pitch edits and the rate edit together bring the shift to 42.
    EXPECT_EQ (job.openSongCopy().parts[1].pitchSemis, 42);
    EXPECT_EQ (job.getStatus().undoLabel, "pitch track 1");

    // One undo more than there are snapshots, so the last finds nothing and leaves the message
    // alone.
    for (int i = 0; i < 41; ++i)
        job.editTrack (-1, EditOp::undo);
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    auto status = job.getStatus();
    // The 41 snapshots would hold shifts 0 to 40. The oldest, 0, was dropped, so going all the way
    // back ends at 1.
    EXPECT_EQ (job.openSongCopy().parts[1].pitchSemis, 1); // the state after the first edit
    EXPECT_EQ (status.message, "undone: pitch track 1");
    EXPECT_EQ (status.undoLabel, "");
    // One for opening, 42 for the edits that changed the song and 40 for the undos that found a
    // snapshot: 83.
    EXPECT_EQ (status.songVersion, 1 + 42 + 40);
}

TEST (SongJob, UndoOfADeleteBringsTheTrackBack)
{
    Log log;
    int counter = 0;
    auto hooks = editHooks (log, counter);
    int mixRebuilds = 0;
    hooks.rebuildMix = [&] (SongJob&, const sv::song::Song& s, const std::vector<SongJob::TrackInfo>&)
    {
        // Adds up the part counts it is given, so the 5 checked below means one call, with the
        // restored five-part song.
        mixRebuilds += (int) s.parts.size();
        return juce::File();
    };
    SongJob job (hooks);
    auto song = makeSong (5);
    job.openSong (song, infosOf (song), {});

    job.editTrack (3, EditOp::deleteTrack);
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    EXPECT_EQ (job.getStatus().undoLabel, "delete track 3");
    EXPECT_EQ (job.openSongCopy().parts.size(), 4u);

    job.editTrack (-1, EditOp::undo);
    // restoreCount goes up when an undo brings a track back, so it marks the end of this undo
    // better than the pending flag.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().restoreCount == 1; }));
    auto status = job.getStatus();
    EXPECT_EQ (status.restoredTrack, 3);
    EXPECT_EQ (status.message, "undone: delete track 3");
    EXPECT_EQ (status.trackInfos.size(), 5u);
    // The track has to be back in its old place, since this comparison covers the order of the
    // parts.
    EXPECT_EQ (job.openSongCopy(), song);
    EXPECT_EQ (mixRebuilds, 5);
}

TEST (SongJob, SettersStoreReplaceAndGuardAsDocumented)
{
    Log log;
    int counter = 0;
    Gate gate;
    auto hooks = editHooks (log, counter);
    hooks.write = [&] (SongJob&, const SongJob::WriteRequest&) { gate.pass(); };
    SongJob job (hooks);

    job.setSongBpm (120.0); // no parts: nothing
    job.addMidiTrack (3, "piano");
    // With no song open, neither call may leave an edit behind.
    EXPECT_TRUE (job.queuedEdits().empty());

    auto song = makeSong (3);
    job.openSong (song, infosOf (song), {});
    job.submitWrite ({});
    ASSERT_TRUE (gate.entered.wait (10000)); // the thread is busy: the queue stays as the setters leave it

    std::vector<sv::song::Note> first{ { 0, 1, 60, 1.0f } }, second{ { 1, 1, 62, 1.0f } }, third{ { 2, 1, 64, 1.0f } };
    job.setNotes (2, first);
    job.setNotes (1, first);
    // A new list for a track drops its queued pair and adds one at the end. The queue goes 2, then
    // 2 1, then 1 2, stays 1 2 for the third list, and ends as 2 1.
    job.setNotes (2, second);
    job.setNotes (2, third);
    job.setNotes (1, second); // moves track 1 behind track 2
    // Regions are not merged: both calls queue a pair, but the track has one stored range, so the
    // second call overwrites the first.
    job.setRegion (0, 2, 4);
    job.setRegion (0, 6, 2);
    // Tempo belongs to the song. One pair is kept, and 110 replaces 100.
    job.setSongBpm (100.0);
    job.setSongBpm (110.0);
    job.setTune (2, {});
    job.setTune (2, { "/v.wav", 3, 1, 0, 0, 1, 0 });
    job.setChops (2, {}, {});
    job.setChops (2, { { 0.5, 0.25, 62.0 } }, { -1, 0 });
    // Two sounds of one track share a single pair, and the effects of both are kept.
    job.setVoiceFx (0, 36, { -3, 0, 0, 0, 0, 0, 0, 0 });
    job.setVoiceFx (0, 38, { -6, 0, 0, 0, 0, 0, 0, 0 });
    // This pair is for track 1, and the next two calls replace it in turn, so only track 2's is
    // left.
    job.editTrack (1, EditOp::drumFeel);
    job.setDrumFeel (0, 0.5f);
    job.setDrumFeel (2, 1.5f); // the feel is the song's: one queued pair at most, of any track
    // guards
    job.duplicateTrack (-1);
    // Valid tracks are 0 to 2, so 3 is one past the end.
    job.duplicateTrack (3);
    // An empty tick range, like the empty list given to silenceTicks below, queues nothing.
    job.moveClip (1, 100, 100, 0.0, false);
    job.copyBars (1, 0, 0, 4, 4);
    job.silenceTicks (1, {}, true);
    job.duplicateTrack (2);

    // Pairs are listed in the order they will run.
    EXPECT_EQ (job.queuedEdits(), (Pairs{ { 2, EditOp::notes },
                                          { 1, EditOp::notes },
                                          { 0, EditOp::region },
                                          { 0, EditOp::region },
                                          { 0, EditOp::tempoChange },
                                          { 2, EditOp::tuning },
                                          { 2, EditOp::chops },
                                          { 0, EditOp::drumEffects },
                                          { 2, EditOp::drumFeel },
                                          { 2, EditOp::duplicate } }));
    auto args = job.editArgs();
    EXPECT_EQ (args.drumFeel, 1.5f);
    EXPECT_EQ (args.newBpm, 110.0);
    EXPECT_EQ (args.tunes[2].key, 3);
    EXPECT_EQ (args.chops[2].second, (std::vector<int>{ -1, 0 }));
    EXPECT_EQ (args.voiceFx[0].size(), 2u);

    gate.release.signal();
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    auto applied = job.openSongCopy();
    EXPECT_EQ (applied.parts[2].notes, third);
    EXPECT_EQ (applied.parts[1].notes, second);
    auto seen = log.get();
    int secondRegion = 0;
    // The comparison binds tighter than the ?:, so this adds 1 for an entry that matches and 0 for
    // the rest.
    for (auto& entry : seen)
        secondRegion += entry == "region 6+2" ? 1 : 0;
    EXPECT_EQ (secondRegion, 2); // both pairs apply the second region
    EXPECT_FALSE (seen.contains ("region 2+4"));
    EXPECT_EQ (job.editArgs().notes[2], third); // stored arguments outlive their edit
}

TEST (SongJob, OneOffRequestsTravelWithTheirPair)
{
    Gate gate;
    Log log;
    SongJob::Hooks hooks;
    hooks.write = [&] (SongJob&, const SongJob::WriteRequest&) { gate.pass(); };
    hooks.applyEdit = [&] (SongJob&, const SongJob::QueuedEdit& e)
    {
        juce::String seen = juce::String ((int) e.op) + ":";
        if (e.payload != nullptr)
        {
            // The payload holds one of several request types, and get_if returns null for the ones
            // it isn't. An edit without a payload logs just its number and a colon.
            if (auto* v = std::get_if<sv::song::job::VocalSource> (e.payload.get()))
                seen << v->file.getFileName() << (v->hard ? " hard" : "");
            else if (auto* s = std::get_if<sv::song::job::SungVocal> (e.payload.get()))
                seen << s->file.getFileName() << " " << s->name;
            else if (auto* m = std::get_if<sv::song::job::MidiTrackRequest> (e.payload.get()))
                seen << m->sound << " " << m->text;
        }
        log.add (seen);
    };
    SongJob job (hooks);
    auto song = makeSong (2);
    job.openSong (song, infosOf (song), {});
    job.submitWrite ({});
    ASSERT_TRUE (gate.entered.wait (10000));

    // This and the chop hook below carry the same payload type. The operation number tells them
    // apart, 19 and 14, and only this one is marked hard.
    job.addTunedVocal (juce::File ("/v/one.wav"), true);
    job.addChopHookFrom (juce::File ("/v/two.wav"));
    // Two vocals are queued in a row to show that the second doesn't overwrite the first; each
    // pair brings its own file and name.
    job.addSungVocal (juce::File ("/v/take1.wav"), "take 1", "recorded in Brakkensol", true, "recorded", true);
    job.addSungVocal (juce::File ("/v/take2.wav"), "take 2", "recorded in Brakkensol", true, "recorded", true);
    job.addMidiTrack (-2, "grains", "/g/sound.wav", "/g/settings.json");
    job.addMidiTrack (4, "pluck");
    gate.release.signal();

    ASSERT_TRUE (waitFor ([&] { return log.size() == 6; }));
    EXPECT_EQ (log.get(), juce::StringArray ({ "19:one.wav hard", "14:two.wav", "30:take1.wav take 1", "30:take2.wav take 2",
                                               "37:-2 grains", "37:4 pluck" }));
}

TEST (SongJob, RescanWaitsForQueuedEditsAndClearsScanning)
{
    Log log;
    Gate gate;
    SongJob::Hooks hooks;
    hooks.write = [&] (SongJob&, const SongJob::WriteRequest&) { gate.pass(); };
    hooks.applyEdit = [&] (SongJob&, const SongJob::QueuedEdit&) { log.add ("edit"); };
    // Logs first and then throws, so the test covers both the order and what happens after a
    // failure.
    hooks.rescan = [&] (SongJob&, const juce::Array<juce::File>& roots)
    {
        log.add ("rescan " + juce::String (roots.size()));
        throw std::runtime_error ("disk");
    };
    SongJob job (hooks);
    job.submitWrite ({});
    ASSERT_TRUE (gate.entered.wait (10000));
    // Asked for before the edit, yet it has to run after it.
    job.rescanLibrary ({ juce::File ("/a"), juce::File ("/b") });
    job.editTrack (0, EditOp::swap);
    // The flag is already up while the rescan waits, before the hook has been called.
    EXPECT_TRUE (job.getStatus().scanning);
    gate.release.signal();
    // Scanning has to clear even though the hook threw, or the status would show a scan for ever.
    ASSERT_TRUE (waitFor ([&] { return log.size() == 2 && !job.getStatus().scanning; }));
    EXPECT_EQ (log.get(), juce::StringArray ({ "edit", "rescan 2" }));
    EXPECT_EQ (job.getStatus().message, "something went wrong: disk");
}

TEST (SongJob, DestroyingReturnsAtOnceWhenIdleAndSoonWhenBusy)
{
    using clock = std::chrono::steady_clock;
    {
        // Held by pointer so that reset() runs the destructor at a chosen moment and can be timed.
        auto job = std::make_unique<SongJob>();
        job->start();
        // Gives the new thread time to settle into its idle wait, which is the state being tested.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        auto t0 = clock::now();
        job.reset();
        EXPECT_LT (clock::now() - t0, std::chrono::seconds (2));
    }
    {
        juce::WaitableEvent working;
        SongJob::Hooks hooks;
        hooks.write = [&] (SongJob& job, const SongJob::WriteRequest&)
        {
            working.signal();
            // A long hook has to look at shouldExit() itself. This one does so about every 5 ms,
            // so it ends soon after the job is told to stop.
            while (!job.shouldExit())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        };
        auto job = std::make_unique<SongJob> (hooks);
        job->submitWrite ({});
        // Without this the job could be destroyed before the hook had started, and the busy case
        // would go untested.
        ASSERT_TRUE (working.wait (10000));
        auto t0 = clock::now();
        job.reset();
        EXPECT_LT (clock::now() - t0, std::chrono::seconds (5)); // well inside the 20 s allowance
    }
}

TEST (SongJob, RequestsThatWouldDoNothingAreNotStored)
{
    Log log;
    SongJob::Hooks hooks;
    hooks.openSaved = [&] (SongJob&, const juce::File& f) { log.add ("open " + f.getFileName()); };
    hooks.renameOpenSong = [&] (SongJob&, const juce::String& n) { log.add ("rename " + n); };
    SongJob job (hooks);
    job.start();
    // No song is open yet, so there is nothing to rename.
    job.submitRename ("nothing open");
    auto song = makeSong (1);
    job.openSong (song, infosOf (song), juce::File ("/Songs/Night Bus"));
    // This folder is the one already open, so the request is dropped.
    job.submitOpen (juce::File ("/Songs/Night Bus"));
    job.submitRename ("Day Bus");
    ASSERT_TRUE (waitFor ([&] { return log.size() == 1; }));
    // Leaves time for a request that should have been dropped to show up in the log.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (log.get(), juce::StringArray ({ "rename Day Bus" }));
}

TEST (SongJob, ATakeOpensByItsPlaceInTheListUnlessItIsOpenOrNotThere)
{
    Log log;
    SongJob::Hooks hooks;
    hooks.openSaved = [&] (SongJob&, const juce::File& f) { log.add ("open " + f.getFileName()); };
    SongJob job (hooks);
    job.start();
    auto song = makeSong (1);
    job.openSong (song, infosOf (song), juce::File ("/Songs/Night Bus"));
    job.withLock (
        [] (SongJob::EditArgs&, SongJob::Status& status) {
            // The second entry differs from the open folder only in letter case, and the third is
            // a different folder.
            status.takes = { juce::File ("/Songs/Night Bus"), juce::File ("/Songs/night bus"), juce::File ("/Songs/Night Bus 2") };
        });
    for (const int take : { -1, 3, 0, 1 }) // outside the list, the open song, the open song in other letter case
    {
        job.submitOpenTake (take);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        // Zero handled requests shows that nothing was queued at all, which is more than the hook
        // not being called.
        EXPECT_EQ (job.requestsHandled(), 0) << take;
    }
    job.submitOpenTake (2);
    ASSERT_TRUE (waitFor ([&] { return log.size() == 1; }));
    EXPECT_EQ (log.get(), juce::StringArray ({ "open Night Bus 2" }));
}

TEST (SongJob, TheDrumViewCountsPendingVoiceEffectsAndSwapsOnlySharedKits)
{
    SongJob job; // not started: queued edits stay pending
    EXPECT_FALSE (job.drumView (0).canSwap) << "no song open";
    auto song = makeSong (2);
    // These samples are the song's shared kit. Track 1 gets its own kit below, which is why it
    // can't swap.
    song.drumSamples = { { 36, "/kits/kick.wav" } };
    // Sound 38 gets a real change and sound 40 just the defaults, so one of the two is counted.
    song.parts[0].voiceFx[38] = { -6.0f };
    song.parts[0].voiceFx[40] = {};
    song.parts[1].kit = { { 36, "/kits/own.wav" } };
    job.openSong (song, infosOf (song), juce::File ("/Songs/Drums"));
    job.noteDrumSwap ("Big Kick 02");

    auto view = job.drumView (0);
    EXPECT_TRUE (view.canSwap);
    EXPECT_EQ (view.voicesWithFx, (std::set<int>{ 38 })) << "default effects are not counted";
    EXPECT_EQ (view.swappedIn, "Big Kick 02");
    EXPECT_EQ (view.swapCount, 1);
    EXPECT_FALSE (job.drumView (1).canSwap) << "a kit of its own";
    EXPECT_TRUE (job.drumView (5).canSwap) << "no such track";

    // Sets 38 back to its defaults while 42 gets an effect. Read together with the song's own
    // values, that leaves 42 alone.
    job.setVoiceFx (0, 38, {});
    job.setVoiceFx (0, 42, { 0.0f, 0.5f });
    EXPECT_EQ (job.drumView (0).voicesWithFx, (std::set<int>{ 42 })) << "the pending effects win";
}

TEST (SongJob, SessionIsSavedWithTheSongUnderSong)
{
    // Used for its unique path only; the test makes a folder there.
    juce::TemporaryFile temp;
    auto folder = temp.getFile();
    ASSERT_TRUE (folder.createDirectory());
    {
        // No hooks are given and the thread isn't started, so openSong does the save itself before
        // it returns.
        SongJob job;
        auto song = makeSong (2);
        job.openSong (song, infosOf (song), folder);
        sv::song::Song read;
        juce::var wrapper;
        // The third argument receives the JSON around the song, where the session is kept.
        ASSERT_TRUE (sv::song::file::loadSong (folder, read, &wrapper).wasOk());
        EXPECT_EQ (read, song);
        EXPECT_TRUE (wrapper.isObject());
    }
    {
        SongJob job;
        auto song = makeSong (1);
        // The block above left song.json here as an ordinary file, so no folder can be made
        // beneath it and the save has to fail.
        job.openSong (song, infosOf (song), folder.getChildFile (sv::song::file::songFileName).getChildFile ("x")); // under a file
        auto status = job.getStatus();
        EXPECT_EQ (status.stage, sv::song::job::failed);
        EXPECT_EQ (status.message, "couldn't save the song. is your Music folder writable?");
    }
    // The folder has files in it by now, so it is removed with its contents.
    folder.deleteRecursively();
}
