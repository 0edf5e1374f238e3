// The voice page's version rows on the pages' harness: finished versions fetched into the song
// folder, prepared on a worker, played with the song, added as tracks and opened in Draw & sing.

#include "ui/pages/PageFixture.h"

#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/voice/VoiceRowRules.h"
#include "ui/pages/voice/VoiceRows.h"

#include "base/AudioIn.h"
#include "song/files/LoopAudio.h"

namespace
{
namespace vp = sv::ui::voicepage;

// Each id serves as the key in page.jobs and in context.jobVoices, and as the first half of the
// "id/version" keys in Snapshot::fetched.
constexpr const char* jobA = "00aa11bb22cc";
constexpr const char* jobB = "ffee00112233";

// Workers hand their results over through posted messages, so waiting has to pump messages rather
// than sleep. After at most 1000 rounds the condition is evaluated once more and that value is
// returned, so a timeout comes back as false. The condition is called many times and must be free
// of side effects.
bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

// The tests drive the page's own members directly: open() gives it a song, page.jobs says where
// each job starts, setSnapshot() stands for the client's news, and prepared() waits for the
// workers before the rows are looked at.
class VoiceRowsTest : public svtest::PageTest
{
protected:
    VoicePage page{ context, theme };
    // Raised for every snapshot built here, so no two snapshots in one test carry the same
    // counter.
    int counter = 0;

    void SetUp() override
    {
        PageTest::SetUp();
        context.folderOf = [this] { return p.song.songFolder(); };
        page.setBounds (0, 0, 1120, 760);
    }

    // The order matters: refresh() comes before page.songFolder is used to clear what an earlier
    // run left in the voice folder. Waiting for jobsRead keeps that read from landing after a test
    // has put its own entries into page.jobs. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void open (const char* name)
    {
        openSong (name);
        page.refresh (tick());
        page.songFolder.getChildFile ("voice").deleteRecursively();
        ASSERT_TRUE (pumpUntil ([&] { return page.calls.count ("jobsRead") > 0; }));
    }

    /** Version n of job as the client saves it: half a second of a 44.1 kHz tone. */
    juce::File fetchedFile (const juce::String& job, int n)
    {
        const auto file = vp::versionFile (page.songFolder, job, n);
        file.getParentDirectory().createDirectory();
        // 22050 samples at 44.1 kHz are 0.5 s, which become 24000 samples once prepared at 48 kHz;
        // the sample counts expected below build on that.
        juce::AudioBuffer<float> tone (1, 22050);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.3f * std::sin ((float) i * 0.05f));
        EXPECT_TRUE (sv::song::writeWav (file, tone, 44100.0, 16));
        return file;
    }

    /** A finished job of versions 1..count, those in fetchedOnes saved by the client. */
    sv::voice::Snapshot doneJob (const juce::String& job, int count, std::initializer_list<int> fetchedOnes)
    {
        sv::voice::Snapshot s;
        s.connected = true;
        s.counter = ++counter;
        sv::voice::Job j;
        j.id = job;
        j.state = "done";
        // The colon, # and ! are there to be dropped: the prepared files are expected to start
        // with "Night 1".
        j.title = "Night: #1!";
        // Scores follow the version number, so version 2 has 72 for words and 82 for key and a
        // mix-up between rows shows. Only version 1 has heard words, which leaves the others with
        // an empty tooltip.
        for (int n = 1; n <= count; ++n)
            j.results.push_back ({ n, "", n == 1 ? "hold me close" : "", 70 + n, 80 + n });
        s.jobs.push_back (j);
        for (const int n : fetchedOnes)
            s.fetched[job + "/" + juce::String (n)] = fetchedFile (job, n);
        return s;
    }

    // The count runs over the page's whole life and includes preparations that failed, so a test
    // that prepares two versions and later a third waits for 3, not for 1.
    bool prepared (int n)
    {
        return pumpUntil ([&] { return page.calls.count ("prepared") >= n; });
    }
    VoicePage::ResultRow& row (int i) { return *page.rows[i]; }
    int visibleRows() const
    {
        int n = 0;
        for (auto* r : page.rows)
            n += r->isVisible() ? 1 : 0;
        return n;
    }
};

TEST_F (VoiceRowsTest, FetchedVersionsArePreparedOnSongTimeAndShownAsRows)
{
    open ("voice-rows-shown");
    // A start of 12.5 s is 12.5 * 48000 = 600000 samples of silence; with the 24000 of the tone
    // each prepared version is 624000 samples long.
    page.jobs[jobA] = { 12.5, "chorus" };
    page.setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    ASSERT_EQ (page.rows.size(), 2);
    // No messages have been pumped since setSnapshot(), so no worker's result can have reached the
    // row yet.
    EXPECT_FALSE (row (0).playButton.isEnabled()) << "nothing to hear before it is prepared";
    ASSERT_TRUE (prepared (2));

    for (int i = 0; i < 2; ++i)
    {
        const auto& r = row (i);
        EXPECT_TRUE (r.isVisible());
        EXPECT_EQ (r.getBounds(), vp::rowBounds (page.placed, i));
        EXPECT_EQ (r.version, i + 1);
        EXPECT_EQ (r.wordsScore, 71 + i);
        EXPECT_EQ (r.keyScore, 81 + i);
        const juce::File file (r.file);
        // The prepared copy lies beside the fetched file in the job's folder, under a name built
        // from the title, version and section.
        EXPECT_EQ (file,
                   vp::versionFile (page.songFolder, jobA, i + 1).getSiblingFile ("Night 1 v" + juce::String (i + 1) + " (chorus).wav"));
        ASSERT_NE (r.audio, nullptr);
        EXPECT_EQ (r.audio->getNumSamples(), 600000 + 24000);
        // The two-argument getMagnitude takes a start and a length and looks at every channel, so
        // this covers the silence on both sides. The next check names channel 1 to show that the
        // mono tone was copied to the right side too.
        EXPECT_EQ (r.audio->getMagnitude (0, 600000), 0.0f);
        EXPECT_GT (r.audio->getMagnitude (1, 600000, 24000), 0.2f);
        EXPECT_EQ (r.startSeconds, 12.5);
        // The fetched file was mono, 16 bit and 44.1 kHz, so all three values show that the file
        // on disk was converted and not merely copied.
        const auto info = sv::audioin::info (file);
        EXPECT_EQ (info.channels, 2);
        EXPECT_EQ (info.bitsPerSample, 24);
        EXPECT_EQ (info.sampleRate, 48000.0);
        EXPECT_EQ (info.frames, 624000);
        EXPECT_TRUE (r.playButton.isEnabled());
        EXPECT_TRUE (r.addButton.isEnabled());
        EXPECT_TRUE (r.editButton.isEnabled());
        EXPECT_FALSE (r.playButton.getWantsKeyboardFocus());
    }
    EXPECT_EQ (row (0).getTooltip(), "The words the guide was heard singing: \"hold me close\"");
    EXPECT_EQ (row (1).getTooltip(), "");
    EXPECT_TRUE ((bool) row (0).playButton.getProperties()["primary"]);

    // Prepared once: later passes start no worker.
    page.setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    // The second doneJob() wrote both files again and raised the counter, yet the count stays at
    // the two from the first pass. Starts are counted inside setSnapshot(), so nothing has to be
    // pumped before this check.
    EXPECT_EQ (page.calls.count ("prepare"), 2);
}

TEST_F (VoiceRowsTest, AJobMissingFromTheSongsJobsIsAVocalFromTheSongsStart)
{
    open ("voice-rows-unknown");
    // page.jobs has no entry for jobB, so the version falls back to a start of 0 s and the section
    // name "vocal".
    page.setSnapshot (doneJob (jobB, 1, { 1 }));
    ASSERT_TRUE (prepared (1));
    EXPECT_EQ (juce::File (row (0).file).getFileName(), "Night 1 v1 (vocal).wav");
    ASSERT_NE (row (0).audio, nullptr);
    EXPECT_EQ (row (0).audio->getNumSamples(), 24000) << "no silence before it";
    EXPECT_GT (row (0).audio->getMagnitude (0, 0, 100), 0.0f);
}

TEST_F (VoiceRowsTest, AVersionWaitsForTheSongsJobsToBeRead)
{
    // open() can't be used here: it clears the voice folder and waits until the jobs are read, and
    // this test needs jobs.json in place and the read still pending.
    openSong ("voice-rows-wait");
    const auto voice = p.song.songFolder().getChildFile ("voice");
    voice.deleteRecursively();
    ASSERT_TRUE (voice.createDirectory());
    // An entry maps the job's id to its start in seconds and its section's name. It has to be
    // written before refresh(), which starts the read.
    ASSERT_TRUE (voice.getChildFile ("jobs.json").replaceWithText ("{\"00aa11bb22cc\": [12.5, \"chorus\"]}"));
    page.refresh (tick()); // the jobs are read on a worker, handed over once messages run
    page.setSnapshot (doneJob (jobA, 1, { 1 }));
    EXPECT_EQ (page.calls.count ("prepare"), 0) << "not yet: the start is in the jobs";

    // No second snapshot is sent: pumping lets the jobs arrive, and the page then starts the
    // held-back preparation by itself, with the start and section from the file.
    ASSERT_TRUE (prepared (1));
    EXPECT_EQ (juce::File (row (0).file).getFileName(), "Night 1 v1 (chorus).wav");
    ASSERT_NE (row (0).audio, nullptr);
    EXPECT_EQ (row (0).audio->getNumSamples(), 600000 + 24000);
}

TEST_F (VoiceRowsTest, APreparationOutlivingItsPageIsDropped)
{
    open ("voice-rows-gone");
    // A second page on the same context, held by pointer so it can be destroyed while its workers
    // are still under way.
    auto gone = std::make_unique<VoicePage> (context, theme);
    gone->setBounds (0, 0, 1120, 760);
    gone->refresh (tick());
    ASSERT_TRUE (pumpUntil ([&] { return gone->calls.count ("jobsRead") > 0; }));
    gone->setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    EXPECT_EQ (gone->calls.count ("prepare"), 2);
    // Destroyed before any message is pumped, so neither result can have been handed over. The
    // workers still have to finish and bring the context's count back to 0.
    gone.reset();
    EXPECT_TRUE (pumpUntil ([&] { return context.backgroundJobs() == 0; }));
    sv::plugin::HeadlessHost::pumpMessages (50); // the posted results find no page
}

TEST_F (VoiceRowsTest, PlayingOneRowStopsTheOther)
{
    open ("voice-rows-play");
    page.jobs[jobA] = { 12.5, "chorus" };
    page.setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    ASSERT_TRUE (prepared (2));

    row (0).playButton.onClick();
    EXPECT_EQ (row (0).playButton.getButtonText(), "stop");
    row (1).playButton.onClick();
    EXPECT_EQ (row (0).playButton.getButtonText(), "play");
    EXPECT_EQ (row (1).playButton.getButtonText(), "stop");
    // The values are the buffer's length and the sample to start from: (12.5 - 0.5) * 48000 =
    // 576000.
    EXPECT_EQ (argsOf ("playWithSong"), juce::StringArray ({ "624000, 576000", "624000, 576000" })) << "from 0.5 s before the section";
    // Compares pointers: the context plays the row's own buffer, not a copy of it.
    EXPECT_EQ (context.songPreview, row (1).audio);

    row (1).playButton.onClick();
    EXPECT_EQ (row (1).playButton.getButtonText(), "play");
    // One call in all: moving from row 0 to row 1 replaced the preview without stopPreviews, and
    // only the second press on row 1 made it.
    EXPECT_EQ (context.calls.count ("stopPreviews"), 1);
    EXPECT_FALSE (context.playhead.playing);

    // A section that starts within half a second plays from the song's start.
    page.jobs[jobB] = { 0.2, "intro" };
    // The new job takes over row 0, and its one version is the third preparation of this page. It
    // holds 0.2 * 48000 = 9600 samples of silence plus the tone, and 0.2 - 0.5 s is held at 0.
    page.setSnapshot (doneJob (jobB, 1, { 1 }));
    ASSERT_TRUE (prepared (3));
    row (0).playButton.onClick();
    EXPECT_EQ (argsOf ("playWithSong")[2], juce::String (9600 + 24000) + ", 0");
}

TEST_F (VoiceRowsTest, AddedStaysForTheSameVersionAndANewJobResetsIt)
{
    open ("voice-rows-add");
    page.jobs[jobA] = { 12.5, "chorus" };
    page.setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    ASSERT_TRUE (prepared (2));

    // onClick() is called directly, so the effect is there when it returns and no mouse event is
    // needed.
    row (1).addButton.onClick();
    EXPECT_EQ (argsOf ("addSungVocal"),
               juce::StringArray ({ "Night 1 v2 (chorus).wav, sung 2, sung by the voice helper (version 2): words 72%, in key 82%, true, "
                                    "voice helper, false" }));
    EXPECT_EQ (row (1).addButton.getButtonText(), "added");
    EXPECT_FALSE (row (1).addButton.isEnabled());

    page.setSnapshot (doneJob (jobA, 2, { 1, 2 }));
    page.refreshButtons();
    EXPECT_EQ (row (1).addButton.getButtonText(), "added");
    EXPECT_FALSE (row (1).addButton.isEnabled());
    EXPECT_TRUE (row (0).addButton.isEnabled());

    // The other job has no fetched files. The row must let go of the old job's file, audio and
    // "added" mark, or a press would add the wrong version.
    page.setSnapshot (doneJob (jobB, 2, {}));
    EXPECT_EQ (row (1).addButton.getButtonText(), "add as track");
    EXPECT_FALSE (row (1).addButton.isEnabled()) << "nothing prepared for the new job yet";
    EXPECT_EQ (row (1).file, "");
    EXPECT_EQ (row (1).audio, nullptr);

    // The prepared file gone: add does nothing.
    page.setSnapshot (doneJob (jobA, 2, { 1 }));
    // Coming back to jobA prepares version 1 anew, because the rows dropped their audio when jobB
    // took them over. That makes three preparations.
    ASSERT_TRUE (prepared (3));
    // The button is still enabled, since the row holds a path; whether the file exists shows only
    // at the press. The count of 1 is the earlier add of version 2.
    juce::File (row (0).file).deleteFile();
    row (0).addButton.onClick();
    EXPECT_EQ (context.calls.count ("addSungVocal"), 1);
    EXPECT_EQ (row (0).addButton.getButtonText(), "add as track");
}

TEST_F (VoiceRowsTest, AFullSongTakesNoVersion)
{
    open ("voice-rows-full");
    page.setSnapshot (doneJob (jobA, 1, { 1 }));
    ASSERT_TRUE (prepared (1));
    EXPECT_TRUE (row (0).addButton.isEnabled());

    // Replaces the status the page sees with one of 16 parts, the count at which a song is full;
    // the song itself stays as it is.
    context.follow = [this]
    {
        auto s = p.song.getStatus();
        s.song.parts.resize (16);
        return s;
    };
    // No new snapshot is needed: refreshButtons() looks at the song's status again by itself.
    page.refreshButtons();
    EXPECT_FALSE (row (0).addButton.isEnabled());
    EXPECT_EQ (row (0).addButton.getTooltip(), "the song is full: remove a track first");
    EXPECT_EQ (row (0).addButton.getButtonText(), "add as track");
}

TEST_F (VoiceRowsTest, AShorterJobHidesTheRowsPastItsVersions)
{
    open ("voice-rows-hide");
    page.setSnapshot (doneJob (jobA, 5, {}));
    ASSERT_EQ (page.rows.size(), 5);
    EXPECT_EQ (visibleRows(), 5);

    page.setSnapshot (doneJob (jobB, 2, {}));
    EXPECT_EQ (page.rows.size(), 5) << "rows are kept";
    EXPECT_EQ (visibleRows(), 2);
    EXPECT_TRUE (row (0).isVisible() && row (1).isVisible());
    // A row kept from the longer job is handed to the new one, so its id has to change along with
    // its visibility.
    EXPECT_EQ (row (1).jobId, jobB);

    sv::voice::Snapshot none;
    none.counter = ++counter;
    page.setSnapshot (none);
    EXPECT_EQ (visibleRows(), 0);
}

TEST_F (VoiceRowsTest, AFailedPreparationWaitsForANewFile)
{
    open ("voice-rows-retry");
    auto s = doneJob (jobA, 1, {});
    const auto file = vp::versionFile (page.songFolder, jobA, 1);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("not audio"));
    // The entry is made by hand because doneJob() would save a readable tone; here the client
    // reports a file that is no audio.
    s.fetched[juce::String (jobA) + "/1"] = file;
    page.setSnapshot (s);
    ASSERT_TRUE (prepared (1));
    // A failed preparation is reported through the same call as a good one, with false as its last
    // value, so prepared() doesn't hang on it.
    EXPECT_EQ (page.calls.last ("prepared"), "1, false");
    EXPECT_FALSE (row (0).playButton.isEnabled());
    EXPECT_FALSE (row (0).editButton.isEnabled());

    s.counter = ++counter;
    // Both a newer snapshot and a new layout are tried, as either could start the same preparation
    // over.
    page.setSnapshot (s);
    page.resized();
    EXPECT_EQ (page.calls.count ("prepare"), 1) << "the same broken file is not read again";

    // The client fetched it again.
    fetchedFile (jobA, 1);
    // Setting the time five seconds ahead gives the file a different date from the broken one even
    // if both were written within the file system's time step.
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));
    s.counter = ++counter;
    page.setSnapshot (s);
    ASSERT_TRUE (prepared (2));
    EXPECT_NE (row (0).audio, nullptr);
    EXPECT_TRUE (row (0).playButton.isEnabled());
}

TEST_F (VoiceRowsTest, EditOpensTheSectionTheVersionStartsOnWithTheJobsVoice)
{
    open ("voice-rows-edit");
    // Four bars of 240 / bpm seconds each, at 120 bpm 4 * 2 = 8 s. The tempo is held at 40 or
    // more, as the rule that finds the section does.
    const double chorus = 4 * 240.0 / std::max (p.song.getStatus().song.bpm, 40.0);
    page.jobs[jobA] = { chorus, "chorus" };
    page.wordsBox.setText ("[Chorus]\nhold me close", juce::dontSendNotification);
    context.jobVoices[jobA] = "Ada";
    page.setSnapshot (doneJob (jobA, 1, { 1 }));
    ASSERT_TRUE (prepared (1));

    // Started first so that the press on edit has something to stop.
    row (0).playButton.onClick();
    row (0).editButton.onClick();
    EXPECT_EQ (row (0).playButton.getButtonText(), "play") << "what played stops";
    EXPECT_EQ (context.calls.count ("stopPreviews"), 1);
    EXPECT_EQ (argsOf ("openInDrawSing"), juce::StringArray ({ row (0).file + ", 1, [Chorus]\nhold me close, 0, Ada" }));

    // Without a voice of its own the voice box's goes; with no section it opens nothing.
    context.jobVoices.clear();
    row (0).editButton.onClick();
    EXPECT_EQ (argsOf ("openInDrawSing")[1], row (0).file + ", 1, [Chorus]\nhold me close, 0, " + page.voiceBox.getText());
    // A second past the chorus is outside the 0.25 s allowed around a section's start, and id 0
    // leaves the section box without a choice. With neither to go by, the count stays at the two
    // earlier calls.
    row (0).startSeconds = chorus + 1.0;
    page.sectionBox.setSelectedId (0, juce::dontSendNotification);
    row (0).editButton.onClick();
    EXPECT_EQ (context.calls.count ("openInDrawSing"), 2);
}
} // namespace
