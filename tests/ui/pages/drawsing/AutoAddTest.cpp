// The collector over the processor's song job and voice client against a fake helper on 127.0.0.1:
// a drawn job followed from queued through running to done, its version fetched, fitted and added as
// the section's drawn track, and the helper's failures (a page instead of audio, a missing file, an
// error) kept from the song.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "support/AudioFixtures.h"
#include "support/FakeHttpServer.h"
#include "ui/pages/drawsing/AutoAdd.h"

#include <atomic>

namespace
{
using svtest::FakeReply;

// The token ends the drawn tag and is the key under which the tests find the take, the merge and
// the bends; the job id names the files.
const juce::String jobId = "0123456789ab", token = "fedcba987654";

// Runs the real voice client and collector against scripted replies. sing() creates the job, the
// client polls it from the fake helper, and tickUntil hands the collector one snapshot after
// another. The atomics carry the script's position between the test and the reply functions.
class Collector : public svtest::PageTest
{
protected:
    svtest::NoProxyEnvironment noProxy;
    sv::test::TempFolder tmp;
    svtest::FakeHttpServer helper;
    juce::File connection = tmp.file ("voice-helper.json");
    std::unique_ptr<svtest::ScopedEnv> place;
    std::atomic<int> jobPolls{ 0 };
    std::atomic<bool> stepped{ false };
    std::atomic<int> stage{ 0 }; // while stepped: 0 queued, 1 running, 2 done or failed
    std::atomic<bool> created{ false };
    // A plain string, unlike the flags above, so it has to be set before sing(): the jobs reply
    // reads it only after the create request has set created.
    juce::String finalState = "done";
    sv::ai::AutoAdd collector;
    juce::File folder;

    void SetUp() override
    {
        PageTest::SetUp();
        // The client finds the fake helper through this file, which holds the server's port, and
        // through the environment variable that points to the file. Both are in place before a
        // test opens its song or creates a job.
        connection.replaceWithText ("{ \"port\": " + juce::String (helper.port()) + ", \"token\": \"collect_token-1\" }");
        place = std::make_unique<svtest::ScopedEnv> ("SV_VOICE_HELPER_FILE", connection.getFullPathName().toRawUTF8());
        helper.on ("/api/options", FakeReply::text (R"({ "voices": [ "Ada" ] })"));
        helper.on ("/api/upload", FakeReply::text (R"({ "name": "track-chorus.wav" })"));
        helper.on ("/api/create",
                   [this] (const svtest::FakeRequest&)
                   {
                       created = true;
                       return FakeReply::text ("{ \"id\": \"" + jobId.toStdString() + "\" }");
                   });
        // The scripted job from its creation on: queued, running at 40 %, then done with one version
        // (or the final state); a test moves it on once it saw a stage, and every other test once
        // the client polled it a few times.
        helper.on ("/api/jobs",
                   [this] (const svtest::FakeRequest&)
                   {
                       if (!created)
                           return FakeReply::text ("[]");
                       const int poll = jobPolls++;
                       // Without stepping, polls 0 and 1 answer queued, 2 and 3 running, and later
                       // ones the final state. Polls made before the job exists return above and
                       // are not counted. With stepping the count is ignored and stage alone
                       // decides.
                       const int now = stepped ? stage.load() : poll < 2 ? 0 : poll < 4 ? 1 : 2;
                       juce::String job = "{ \"id\": \"" + jobId + "\", ";
                       if (now == 0)
                           job << "\"state\": \"queued\" }";
                       else if (now == 1)
                           job << "\"state\": \"running\", \"note\": \"singing 40%\" }";
                       else if (finalState == "error")
                           job << "\"state\": \"error\", \"error\": \"the model ran out of memory\" }";
                       else
                           job << "\"state\": \"done\", \"results\": [ { \"n\": 1, \"vocal\": \"/audio/" + jobId + "/vocal_1.wav\" } ] }";
                       return FakeReply::text (("[ " + job + " ]").toStdString());
                   });
    }

    // Stops the client while the fake helper and the connection file still exist; as fixture
    // members they are destroyed after TearDown.
    void TearDown() override { p.voice.stop(); }

    void open (const char* name)
    {
        // The voice folder is emptied before the song opens, so files from an earlier run cannot
        // pass for this run's download or result.
        folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile (name);
        folder.getChildFile ("voice").deleteRecursively();
        openSong (name);
        // Asks for the song's state on each call, so the folder becomes an empty File once no song
        // is open.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        context.job = &p.song;
        // Passes the collector's request on to the real client, so the download comes over HTTP
        // and shows up in a later snapshot.
        context.onFetch = [this] (const juce::String& job, int version, const juce::File& target) { p.voice.fetch (job, version, target); };
    }

    // The path has to match the "vocal" entry in the jobs reply, as the helper answers under that
    // address. Set it before sing(), so the reply is there when the version is asked for.
    void serveVersion (FakeReply reply) { helper.on ("/audio/" + jobId + "/vocal_1.wav", std::move (reply)); }

    /** A 44.1 kHz mono take of one second with a click 0.1 s in. */
    static std::string takeBytes()
    {
        sv::test::TempFolder t;
        auto take = sv::test::clicks ({ 4410 }, 44100);
        take.setSize (1, 44100, true);
        sv::test::writeTestWav (t.file ("take.wav"), take, 44100.0);
        juce::MemoryBlock data;
        t.file ("take.wav").loadFileAsData (data);
        // The size is passed explicitly because WAV data contains zero bytes, and a string built
        // from the pointer alone would end at the first one.
        return std::string ((const char*) data.getData(), data.getSize());
    }

    void sing()
    {
        sv::voice::Client::Request request;
        // The tag is what makes this a drawn job for the collector: it starts at 8 s, belongs to
        // "chorus" and carries the token.
        request.tag = "drawn|8.000|chorus|" + token;
        const auto section = tmp.file ("chorus (4 bars).wav");
        section.replaceWithText ("RIFF" + juce::String::repeatedString ("s", 60));
        // Captures the file by value, so the callback can still be called after sing() has
        // returned. The content is mere filler, as the upload reply does not look at it.
        request.sectionAudio = [section] { return section; };
        p.voice.create (std::move (request));
        p.voice.setPollWanted (true);
    }

    /** Ticks the collector as the editor does (a fresh snapshot each tick) until done says so. */
    template <typename Done> bool tickUntil (Done done, int ticks = 1000)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // The snapshot is copied before the tick, so the collector and done() judge the same
            // state. done() runs before the messages are pumped; running out of ticks returns
            // false.
            context.helper = p.voice.copySnapshot();
            collector.tick (context);
            if (done())
                return true;
            sv::plugin::HeadlessHost::pumpMessages (20);
        }
        return false;
    }

    void failedDownload (const char* name, FakeReply reply, const juce::String& said)
    {
        open (name);
        serveVersion (std::move (reply));
        sing();
        ASSERT_TRUE (tickUntil ([&] { return context.helper.error && context.helper.message == said; })) << context.helper.message;
        // Twenty more ticks after the failure give the collector the chance to ask again. The
        // fetch count of 1 below shows that it does not, and no worker is started without a file.
        for (int i = 0; i < 20; ++i)
        {
            context.helper = p.voice.copySnapshot();
            collector.tick (context);
            sv::plugin::HeadlessHost::pumpMessages (10);
        }
        EXPECT_EQ (context.calls.count ("fetchVoiceVersion"), 1);
        EXPECT_EQ (context.calls.count ("launchCounted"), 0);
        ASSERT_EQ (collector.pending.size(), 1u);
        // The failed version was not collected, so the lane stays, and the finished job has no
        // note to add to its label.
        EXPECT_EQ (collector.pending[0].label, "singing your melody");
        EXPECT_FALSE (hasTrack ("vocal (drawn, chorus)"));
        EXPECT_EQ (context.drawTakes.count (token), 0u);
    }

    bool hasTrack (const juce::String& name)
    {
        // Compares the whole name against the current status, so a track added since the last call
        // is found.
        for (const auto& info : p.song.getStatus().trackInfos)
            if (info.name == name)
                return true;
        return false;
    }
};

TEST_F (Collector, FollowsADrawnJobAndAddsItsTakeAsTheSectionsTrack)
{
    open ("collect drawn");
    serveVersion (FakeReply::text (takeBytes(), 200));
    // Has to be set before sing(): from then on the job waits in each stage until the test has
    // seen it, so quick polls cannot run past "queued" or "running" between two ticks.
    stepped = true;
    sing();

    bool sawQueued = false, sawRunning = false;
    ASSERT_TRUE (tickUntil (
        [&]
        {
            if (collector.status == "Singing your melody: starting...")
            {
                sawQueued = true;
                EXPECT_EQ (collector.pending.size(), 1u) << "a lane while queued";
                // The test moves the script on from inside the condition, after it has seen the
                // stage. Without this the job would stay queued until the ticks run out.
                stage = 1;
            }
            if (collector.status == "Singing your melody: singing 40%...")
            {
                sawRunning = true;
                stage = 2;
                EXPECT_EQ (collector.pending.size(), 1u);
                if (!collector.pending.empty())
                {
                    EXPECT_DOUBLE_EQ (collector.pending[0].start, 8.0);
                    EXPECT_DOUBLE_EQ (collector.pending[0].length, 8.0) << "the chorus: 4 bars at 120 BPM";
                    EXPECT_TRUE (collector.pending[0].label.endsWith ("singing 40%"));
                }
            }
            // Waits for both effects, since the take's path and the track need not appear in the
            // same tick.
            return context.drawTakes.count (token) > 0 && hasTrack ("vocal (drawn, chorus)");
        }));
    EXPECT_TRUE (sawQueued);
    EXPECT_TRUE (sawRunning);

    const auto result = folder.getChildFile ("voice").getChildFile ("drawn v1 " + jobId + ".wav");
    EXPECT_EQ (context.drawTakes[token], result.getFullPathName());
    EXPECT_TRUE (folder.getChildFile ("voice").getChildFile ("drawn " + jobId + " 1.wav").existsAsFile());
    const auto fitted = sv::audioin::info (result);
    EXPECT_EQ (fitted.sampleRate, 48000.0);
    EXPECT_EQ (fitted.channels, 2);
    // 8 s of lead-in and the one-second take at 48 kHz: 384000 + 48000 = 432000 frames.
    EXPECT_EQ (fitted.frames, 8 * 48000 + 48000);
    EXPECT_EQ (argsOf ("addSungVocal"),
               juce::StringArray ({ result.getFileName() + ", drawn, chorus, your drawn melody, sung by the voice helper, true, drawn "
                                                           "and sung, true" }));
    EXPECT_TRUE (collector.pending.empty()) << "the lane goes once version 1 is collected";
    EXPECT_TRUE (collector.status.isEmpty());

    // Collected once: more ticks, and a new collector over the same processor, add nothing again.
    sv::ai::AutoAdd reopened;
    // The second collector has no state of its own but shares the context, where the collected
    // versions are recorded. That record keeps it from fetching or fitting version 1 a second
    // time.
    for (int i = 0; i < 10; ++i)
    {
        context.helper = p.voice.copySnapshot();
        collector.tick (context);
        reopened.tick (context);
        sv::plugin::HeadlessHost::pumpMessages (10);
    }
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);
    EXPECT_EQ (context.calls.count ("fetchVoiceVersion"), 1);
}

TEST_F (Collector, AMissingDownloadIsNotAskedAgainAndKeepsItsLane)
{
    failedDownload ("collect missing", FakeReply::text ("not here", 404), "Couldn't fetch version 1 from the voice helper");
}

TEST_F (Collector, AWebPageInPlaceOfTheDownloadIsNotAskedAgainAndKeepsItsLane)
{
    // The reply has status 200, so unlike the 404 above it can be refused by its content alone.
    failedDownload ("collect page", FakeReply::text ("<html><body>Sorry</body></html>" + std::string (64, ' '), 200),
                    "The voice helper sent something that isn't audio");
}

TEST_F (Collector, AHelperErrorIsTheStatusLineAndNothingIsFetched)
{
    open ("collect error");
    // Set before sing(), so the job's final poll already reports the error.
    finalState = "error";
    sing();
    ASSERT_TRUE (tickUntil ([&] { return collector.status == "Your melody didn't work: the model ran out of memory"; }));
    EXPECT_TRUE (collector.pending.empty());
    EXPECT_EQ (context.calls.count ("fetchVoiceVersion"), 0);

    // With the song closed the line and lanes stay as the last tick left them.
    context.follow = nullptr;
    context.shownStatus = {};
    collector.tick (context);
    EXPECT_EQ (collector.status, "Your melody didn't work: the model ran out of memory");
}

TEST_F (Collector, AMergeRecordIsCopiedToTheWorkerThenDropped)
{
    open ("collect merge");
    serveVersion (FakeReply::text (takeBytes(), 200));
    auto earlier = std::make_shared<juce::AudioBuffer<float>> (2, 48000 * 20);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (earlier->getWritePointer (c), 0.125f, earlier->getNumSamples());
    // The earlier take lies at the song's start and the new singing replaces 8.05 s to 8.2 s of
    // it, inside the second that begins at 8 s.
    context.merges[token] = { earlier, 0.0, { { 8.05, 8.2 } } };
    // A bend without vibrato or slide: the collector has an entry for the token, yet the pitch is
    // left alone.
    collector.bends[token] = { { 0.0, 1.0, 0.0f, 0.0f } };
    sing();

    ASSERT_TRUE (tickUntil ([&] { return context.drawTakes.count (token) > 0; }));
    EXPECT_EQ (context.merges.count (token), 0u);
    const auto fitted = sv::audioin::read (juce::File (context.drawTakes[token]), sv::audioin::Layout::stereo, 60.0);
    // The new take ends at 9 s, so the 20 s length can come only from the earlier one. The samples
    // checked next, at 1 s and 15 s, are far from the span.
    ASSERT_EQ (fitted.buffer.getNumSamples(), 48000 * 20) << "as long as the earlier take";
    EXPECT_NEAR (fitted.buffer.getSample (0, 48000), 0.125f, 1.0e-5f) << "outside the span the earlier take stays";
    EXPECT_NEAR (fitted.buffer.getSample (1, 48000 * 15), 0.125f, 1.0e-5f);
}
TEST_F (Collector, AWorkerThatCouldNotStartIsTriedAgainWithItsMerge)
{
    open ("collect retry");
    const auto download = folder.getChildFile ("voice").getChildFile ("drawn " + jobId + " 1.wav");
    ASSERT_TRUE (folder.getChildFile ("voice").createDirectory().wasOk());
    // The download is written by hand and the snapshot below filled in to match, so the plan goes
    // straight to the fit step and no helper is polled.
    ASSERT_TRUE (sv::test::writeTestWav (download, sv::test::sine (220.0, 48000.0, 4800), 48000.0));
    sv::voice::Job done;
    done.id = jobId;
    done.state = "done";
    done.results.push_back ({ 1 });
    context.helper.jobs = { done };
    context.helper.tags[jobId] = "drawn|8.000|chorus|" + token;
    context.helper.fetched[jobId + "/1"] = download;
    context.helper.counter = 1;
    context.merges[token] = { std::make_shared<juce::AudioBuffer<float>> (2, 480), 0.0, {} };

    int refusals = 1;
    // The first launch is refused and later ones start a real thread. launchCounted includes the
    // refused attempt, hence the 2 below.
    context.launcher = [&] (std::function<void()> run) { return refusals-- > 0 ? false : juce::Thread::launch (std::move (run)); };
    collector.tick (context);
    EXPECT_EQ (context.collectedKeys.count (jobId + "/1"), 0u) << "not collected while no worker ran";
    EXPECT_EQ (context.merges.count (token), 1u) << "its merge kept for the next try";
    ASSERT_EQ (collector.pending.size(), 1u);

    // The version is marked collected and its merge dropped as soon as the worker starts, before
    // it has finished. Doing so on a refused launch would lose the take, as no later tick would
    // try it again.
    collector.tick (context);
    EXPECT_EQ (context.calls.count ("launchCounted"), 2);
    EXPECT_EQ (context.collectedKeys.count (jobId + "/1"), 1u);
    EXPECT_EQ (context.merges.count (token), 0u);
    collector.tick (context);
    EXPECT_TRUE (collector.pending.empty()) << "the next tick finds version 1 collected";
    // The worker's result arrives through the message loop, so messages are pumped until the take
    // is recorded, for at most 500 rounds.
    for (int i = 0; i < 500 && context.drawTakes.count (token) == 0; ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    EXPECT_EQ (context.drawTakes.count (token), 1u);
}
} // namespace
