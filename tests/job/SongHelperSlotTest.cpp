// The song job's DAW-helper slot: filled while the job runs, called after a rename.

#include "WrittenSongFixture.h"

#include <gtest/gtest.h>

using sv::song::SongJob;
using sv::song::SongJobWork;
using namespace svtest::written;

TEST (SongHelperSlot, ARenameCallsTheHelperGivenWhileTheJobRuns)
{
    TempFolder app;
    // Declared before the job, which takes its hooks from here, so it is destroyed after it.
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };
    const auto folder = app.folder.getChildFile ("Songs").getChildFile ("Rain");
    folder.createDirectory();
    publishWritten (work, job, folder, makeSong ("Rain", 2));
    job.start();

    const auto helperFolder = app.folder.getChildFile ("Ableton Helper");
    const auto first = helperFolder.getChildFile ("first.amxd");
    ASSERT_TRUE (first.create());
    // The status is shared with the running job thread, so it is changed under the job's lock.
    job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { status.ableton = first.getFullPathName(); });

    const auto rename = [&] (const juce::String& name)
    {
        // Read before the request goes in. Read afterwards, a quick job could already have counted
        // it and the wait would time out.
        const int handled = job.requestsHandled();
        job.submitRename (name);
        EXPECT_TRUE (waitFor ([&] { return job.requestsHandled() > handled; }));
    };

    // An empty slot is skipped: the helper file stays.
    rename ("Night");
    EXPECT_EQ (job.getStatus().ableton, first.getFullPathName());

    std::atomic<int> calls{ 0 };
    juce::String seenTitle;
    const auto second = helperFolder.getChildFile ("second.amxd");
    // Runs on the job thread, hence the atomic counter. The file it returns becomes the helper
    // path in the status.
    work.setSongHelper (job,
                        [&] (const sv::song::Song& song, const sv::song::Rendered&)
                        {
                            seenTitle = song.title;
                            ++calls;
                            second.create();
                            return second;
                        });
    rename ("Dawn");
    EXPECT_EQ (calls.load(), 1);
    // The helper is called after the title has changed, so it sees the new name.
    EXPECT_EQ (seenTitle, "Dawn");
    EXPECT_EQ (job.getStatus().ableton, second.getFullPathName());
}
