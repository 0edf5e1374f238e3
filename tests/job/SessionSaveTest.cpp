// The session save: its texts are made under the job's lock and written after it, in the order
// they were made, so a status copy never waits for the disk and an older save never lands last.

#include "song/job/SongJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using sv::song::SongJob;

namespace
{
/** A job whose saves record the song version they were made at, in the order they are written. */
struct SaveRig
{
    // sleepMs is how long each write lasts, and fail makes it report false to the job.
    explicit SaveRig (int sleepMs = 0, bool fail = false) : sleepMs (sleepMs), fail (fail) {}

    int sleepMs;
    bool fail;
    // Atomic because saves can be made on several threads while the test reads the count and the
    // flag from its own.
    std::atomic<int> made{ 0 };
    std::atomic<bool> writing{ false };
    std::mutex m;
    std::vector<int> written;

    // A copy taken under the mutex, since another thread may be adding to the list.
    std::vector<int> writes()
    {
        const std::lock_guard hold (m);
        return written;
    }

    // Declared last: the hook uses the members above through this, so they must exist before the
    // job and outlive it.
    SongJob job{ [this]
                 {
                     SongJob::Hooks h;
                     // Two steps: the hook's body makes the save and the function it returns
                     // writes it. Counting in the first and recording in the second lets the tests
                     // compare the two.
                     h.sessionSave = [this] (SongJob& j) -> std::function<bool()>
                     {
                         ++made;
                         int version = 0;
                         // This can run while the caller already holds the lock, as when publish()
                         // is called inside withLock(), so the lock has to nest.
                         j.withLock ([&] (SongJob::EditArgs&, SongJob::Status& s) { version = s.songVersion; });
                         // The version is captured by value: the job may have moved on by the time
                         // the write runs, and the record must show what the save was made from.
                         return [this, version]
                         {
                             writing = true;
                             if (sleepMs > 0)
                                 std::this_thread::sleep_for (std::chrono::milliseconds (sleepMs));
                             {
                                 const std::lock_guard hold (m);
                                 written.push_back (version);
                             }
                             writing = false;
                             return !fail;
                         };
                     };
                     return h;
                 }() };

    static sv::song::Song song()
    {
        sv::song::Song s;
        s.title = "saves";
        s.sections = { { "verse", 0, 8, 0.5f } };
        sv::song::Part p;
        p.name = "keys";
        s.parts.push_back (p);
        return s;
    }
    static std::vector<SongJob::TrackInfo> infos()
    {
        SongJob::TrackInfo info;
        info.name = "keys";
        return { info };
    }
};
} // namespace

TEST (SessionSave, AStatusCopyNeverWaitsForASlowSave)
{
    SaveRig rig (500);
    std::thread saver (
        [&] { rig.job.openSong (SaveRig::song(), SaveRig::infos(), juce::File::getSpecialLocation (juce::File::tempDirectory)); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Polls until the write has begun, giving up after ten seconds, so the copies below are timed
    // during the write and not before it.
    while (!rig.writing.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE (rig.writing.load());

    double worst = 0.0;
    int copies = 0;
    // A copy about every 5 ms over a 500 ms write gives up to 100, so asking for more than 10
    // leaves room for a slow machine. Had the write held the lock, one copy would have waited for
    // most of the 500 ms, far over the 100 allowed.
    while (rig.writing.load())
    {
        const auto start = std::chrono::steady_clock::now();
        const auto status = rig.job.getStatus();
        worst = std::max (worst, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        EXPECT_TRUE (status.songOpen) << "the song is published before it is written";
        ++copies;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    saver.join();
    EXPECT_GT (copies, 10);
    EXPECT_LT (worst, 100.0) << "a 500 ms write held the lock";
    EXPECT_EQ (rig.writes(), std::vector<int> ({ 1 }));
}

TEST (SessionSave, SavesAreWrittenInTheOrderTheyWereMadeFromAnyThreadAndAfterTheOutermostLock)
{
    SaveRig rig (1);
    rig.job.openSong (SaveRig::song(), SaveRig::infos(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    // Checked without waiting: the write is done by the time openSong() returns.
    ASSERT_EQ (rig.writes(), std::vector<int> ({ 1 }));

    // Made inside a hook's holding of the lock: written only once that holding ends.
    rig.job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status&)
        {
            // The save for version 2 is made here but has to wait for the outer holding to end, so
            // the list still has one entry.
            rig.job.publish (SaveRig::song(), SaveRig::infos());
            EXPECT_EQ (rig.writes().size(), 1u) << "nothing is written under the lock";
        });
    EXPECT_EQ (rig.writes(), std::vector<int> ({ 1, 2 }));

    // Four threads make 25 changes each, two publishing and two recolouring, so saves are made and
    // written in competition.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&rig, t]
            {
                for (int i = 0; i < 25; ++i)
                {
                    if (t % 2 == 0)
                        rig.job.publish (SaveRig::song(), SaveRig::infos());
                    else
                        rig.job.setColour (0, 0xff112233u);
                }
            });
    for (auto& t : threads)
        t.join();
    const auto writes = rig.writes();
    // Each save made was also written, none skipped or merged. Equal neighbours still count as
    // sorted, so two saves made at one version are fine, and the last one written must carry the
    // final version.
    EXPECT_EQ ((int) writes.size(), rig.made.load());
    EXPECT_TRUE (std::is_sorted (writes.begin(), writes.end())) << "an older save landed after a newer one";
    EXPECT_EQ (writes.back(), rig.job.getStatus().songVersion);
}

TEST (SessionSave, AFailedWriteStillSetsTheFailedStage)
{
    SaveRig rig (0, true);
    // The write returns false after the song is open, and the job turns that into its failed stage
    // and a message for the user.
    rig.job.openSong (SaveRig::song(), SaveRig::infos(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (rig.job.getStatus().stage, sv::song::job::failed);
    EXPECT_EQ (rig.job.getStatus().message, "couldn't save the song. is your Music folder writable?");
}
