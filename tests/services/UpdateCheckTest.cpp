// The release check: the tag rules as tables, and the request against fake feeds on 127.0.0.1 that
// answer well, badly, slowly, never, or by redirecting.

#include "services/UpdateCheck.h"

#include "support/AudioFixtures.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using svtest::FakeHttpServer;
using svtest::FakeReply;

// Clock is the steady clock, so a change of the system time cannot upset the limits measured with
// this.
double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

TEST (UpdateTag, BuildNumberIsTheLeadingNumberAfterTheLastDot)
{
    // Spaces and a sign before the digits are accepted, and reading stops at the first other
    // character: "  77x" gives 77. A tag without a dot gives 0, as does one with no digits after
    // it. Too many digits give -1, and the limit is tighter than an int's: 1234567890 would fit in
    // one but is refused.
    const struct
    {
        const char* tag;
        int build;
    } cases[] = {
        { "v0.1.213", 213 },
        { "v0.2.5", 5 },
        { "v0.1.214-beta", 214 },
        { "v213", 0 },
        { "v0.1.  77x", 77 },
        { "v0.1.-4", -4 },
        { "v0.1.+9", 9 },
        { "v0.1.", 0 },
        { "v0.1.abc", 0 },
        { "", 0 },
        { "v1.999999999", 999999999 },
        { "v1.1234567890", -1 },
        { "v1.99999999999999999999", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::update::buildOf (c.tag), c.build) << c.tag;
}

TEST (UpdateTag, OnlyANewerLowerCaseVTagNotSkippedIsOffered)
{
    // Only the build number is compared, so v0.2.5 counts as 5 and loses to the 212 that is itself
    // not offered. Skipping 213 holds back that build alone; 214 still gets through.
    const struct
    {
        const char* tag;
        int skipped;
        bool offered;
    } cases[] = {
        { "v0.1.213", 0, true }, { "v0.1.212", 0, false },      { "v0.2.5", 0, false },     { "V0.1.300", 0, false },
        { "0.1.300", 0, false }, { "v0.1.214-beta", 0, true },  { "v0.1.213", 213, false }, { "v0.1.214", 213, true },
        { "v213", 0, false },    { "v1.1234567890", 0, false }, { "", 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::update::isWorthOffering (c.tag, c.skipped), c.offered) << c.tag << " skipped " << c.skipped;
}

TEST (UpdateTag, OnlyATextTagNameOfAnObjectCounts)
{
    // The array holds a good tag but is not an object itself, and the text after it lacks its
    // closing brace. Each refusal is an empty string, the same as for no tag at all.
    EXPECT_EQ (sv::update::tagOf (R"({ "tag_name": "v0.1.213", "name": "x" })"), "v0.1.213");
    EXPECT_EQ (sv::update::tagOf (R"({ "message": "Not Found" })"), "");
    EXPECT_EQ (sv::update::tagOf (R"([ { "tag_name": "v0.1.213" } ])"), "");
    EXPECT_EQ (sv::update::tagOf (R"({ "tag_name": "v0.1.213")"), "");
    EXPECT_EQ (sv::update::tagOf ("<html>"), "");
}

// noProxy is declared first, so it is in place before the server is built and is still there when
// the server goes.
struct UpdateCheckTest : ::testing::Test
{
    svtest::NoProxyEnvironment noProxy;
    FakeHttpServer feedServer;

    sv::update::Feed feedAt (const juce::String& path, int connectTimeoutMs = 3000, int totalLimitMs = 20000) const
    {
        sv::update::Feed feed;
        feed.address = feedServer.base() + path;
        feed.connectTimeoutMs = connectTimeoutMs;
        feed.totalLimitMs = totalLimitMs;
        return feed;
    }

    // Calls fetchTag itself without start(), so the tag comes back as the return value and the
    // tests need no callback or polling.
    static juce::String fetch (const sv::update::Feed& feed)
    {
        sv::update::Checker checker (
            feed, [] { return 0; }, nullptr);
        return checker.fetchTag();
    }
};

TEST_F (UpdateCheckTest, AsksOnceWithItsHeadersAndReadsTheTag)
{
    feedServer.on ("/latest", FakeReply::text (R"({ "tag_name": "v0.1.213" })"));
    EXPECT_EQ (fetch (feedAt ("/latest")), "v0.1.213");
    const auto requests = feedServer.requestsFor ("/latest");
    // ASSERT, because requests[0] is read next.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].headers["User-Agent"], "Brakkensol");
    EXPECT_EQ (requests[0].headers["Accept"], "application/vnd.github+json");
}

TEST_F (UpdateCheckTest, BadRepliesEndTheCheckSilently)
{
    // Valid JSON with a good tag around 2 MiB of padding, so nothing but its size can be the
    // reason to refuse it.
    std::string big = R"({ "tag_name": "v0.1.213", "pad": ")";
    big.append ((size_t) 2 << 20, 'x');
    big += "\" }";
    FakeReply unannounced = FakeReply::text (big);
    unannounced.chunked = true; // no length up front: the cap must stop the read itself

    // The 500 reply carries a well-formed tag on purpose: the status alone has to rule it out.
    const struct
    {
        const char* name;
        FakeReply reply;
    } cases[] = {
        { "error document", FakeReply::text (R"({ "message": "Not Found" })", 404) },
        { "server error with a tag", FakeReply::text (R"({ "tag_name": "v0.1.300" })", 500) },
        { "malformed JSON", FakeReply::text (R"({ "tag_name": "v0.1.213")") },
        { "array", FakeReply::text (R"([ { "tag_name": "v0.1.213" } ])") },
        { "2 MiB body", FakeReply::text (big) },
        { "2 MiB chunked body", unannounced },
    };
    for (const auto& c : cases)
    {
        feedServer.on ("/latest", c.reply);
        EXPECT_EQ (fetch (feedAt ("/latest")), "") << c.name;
    }

    // Just under the cap still reads.
    FakeReply large = FakeReply::text (big.substr (0, 900 * 1024) + "\" }");
    // The cut keeps the opening of the JSON and part of the padding, and the added quote and brace
    // close it again. It is sent in chunks too, so the refusal above was not for the chunking.
    large.chunked = true;
    feedServer.on ("/latest", large);
    EXPECT_EQ (fetch (feedAt ("/latest")), "v0.1.213");
}

TEST_F (UpdateCheckTest, SlowAndSilentFeedsGiveUpInTime)
{
    FakeReply trickle = FakeReply::text (std::string (R"({ "tag_name": "v0.1.213", "pad": ")") + std::string (4000, 'x') + "\" }");
    trickle.bytesPerSlice = 200;
    trickle.sliceMs = 100; // 40 slices: 4 s for the body against a 1 s limit
    feedServer.on ("/trickle", trickle);
    auto start = Clock::now();
    // Bytes keep coming all the while, so this tests the 1 s limit on the whole request, not the
    // wait for a first answer.
    EXPECT_EQ (fetch (feedAt ("/trickle", 3000, 1000)), "");
    EXPECT_LT (secondsSince (start), 3.0);

    FakeReply silent;
    silent.neverAnswer = true;
    feedServer.on ("/silent", silent);
    start = Clock::now();
    // The total limit is still 20 s here, so ending within 6 s shows that the 1 s connect timeout
    // also covers a server that accepts the request and says nothing.
    EXPECT_EQ (fetch (feedAt ("/silent", 1000)), "");
    EXPECT_LT (secondsSince (start), 6.0);
}

TEST_F (UpdateCheckTest, RedirectsAreFollowedOnlyWithinTheFeedsOrigin)
{
    // A second server on another port is another origin, even on the same machine. Its tag
    // differs, so a followed redirect would show in the result.
    FakeHttpServer elsewhere;
    elsewhere.on ("/latest", FakeReply::text (R"({ "tag_name": "v0.1.999" })"));
    feedServer.on ("/final", FakeReply::text (R"({ "tag_name": "v0.1.213" })"));
    feedServer.on ("/same", FakeReply::redirect ("/final"));
    feedServer.on ("/absolute", FakeReply::redirect (feedServer.base() + "/final", 307));
    feedServer.on ("/away", FakeReply::redirect (elsewhere.base() + "/latest"));
    // Builds a chain from /hop1 through /hop6 to /final. Starting at /hop2 takes 2-3, 3-4, 4-5,
    // 5-6 and 6-final, five redirects, and /hop1 adds the sixth, which is one too many.
    for (int i = 1; i <= 6; ++i)
        feedServer.on ("/hop" + juce::String (i), FakeReply::redirect (i < 6 ? "/hop" + juce::String (i + 1) : "/final"));

    EXPECT_EQ (fetch (feedAt ("/same")), "v0.1.213");
    EXPECT_EQ (fetch (feedAt ("/absolute")), "v0.1.213");
    EXPECT_EQ (fetch (feedAt ("/away")), "");
    // The target is refused before it is contacted, not after its reply has been read.
    EXPECT_EQ (elsewhere.connections(), 0);
    EXPECT_EQ (fetch (feedAt ("/hop2")), "v0.1.213"); // five redirects
    EXPECT_EQ (fetch (feedAt ("/hop1")), "");         // six
}

TEST_F (UpdateCheckTest, FoundHearsOnlyOfAReleaseWorthOffering)
{
    const struct
    {
        const char* tag;
        int skipped;
        bool found;
    } cases[] = { { "v0.1.213", 0, true }, { "v0.1.213", 213, false }, { "v0.1.214", 213, true }, { "v0.1.212", 0, false } };
    for (const auto& c : cases)
    {
        feedServer.on ("/latest", FakeReply::text (std::string (R"({ "tag_name": ")") + c.tag + "\" }"));
        // calls and seen are captured by reference, so they are declared before the checker and
        // outlive it.
        std::atomic<int> calls{ 0 };
        juce::String seen;
        sv::update::Checker checker (
            feedAt ("/latest"), [&] { return c.skipped; },
            [&] (const juce::String& tag)
            {
                seen = tag;
                ++calls;
            });
        checker.start();
        const auto start = Clock::now();
        // seen is a plain string, so it is read only once isFinished() has turned true. Waiting
        // for the end also gives the zero-call cases their meaning: the check is over and nothing
        // was reported.
        while (!checker.isFinished() && secondsSince (start) < 10.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_TRUE (checker.isFinished()) << c.tag;
        EXPECT_EQ (calls.load(), c.found ? 1 : 0) << c.tag << " skipped " << c.skipped;
        if (c.found)
            EXPECT_EQ (seen, c.tag);
    }
}

TEST_F (UpdateCheckTest, DestroyingTheCheckerStopsAHangingRequestAtOnce)
{
    FakeReply silent;
    silent.neverAnswer = true;
    feedServer.on ("/silent", silent);
    std::atomic<bool> found{ false };
    auto checker = std::make_unique<sv::update::Checker> (
        feedAt ("/silent", 8000), [] { return 0; }, [&] (const juce::String&) { found = true; });
    checker->start();
    // The request has to be under way first, or the reset below would only show that an idle
    // checker can be destroyed.
    ASSERT_TRUE (feedServer.waitForRequests (1, 5000));
    const auto start = Clock::now();
    checker.reset();
    // The timeout is 8 s, so ending within one second means that the destructor breaks off the
    // request instead of waiting for it.
    EXPECT_LT (secondsSince (start), 1.0);
    EXPECT_FALSE (found.load());
}

TEST_F (UpdateCheckTest, TheProcessAsksOnlyOnce)
{
    feedServer.on ("/latest", FakeReply::text (R"({ "tag_name": "v0.1.213" })"));
    // checkOnce keeps its state for the whole process, so an earlier test could have used up the
    // one check. It is reset before and after.
    sv::update::resetForTests();
    sv::update::setFeed (feedAt ("/latest"));
    std::atomic<int> calls{ 0 };
    const sv::test::TempFolder app;
    EXPECT_TRUE (sv::update::checkOnce (app.dir, [&] (const juce::String&) { ++calls; }));
    // The refused call has a callback that counts as well, so a second check would show both in
    // calls and in the server's requests.
    EXPECT_FALSE (sv::update::checkOnce (app.dir, [&] (const juce::String&) { ++calls; }));
    ASSERT_TRUE (feedServer.waitForRequests (1, 5000));
    const auto start = Clock::now();
    while (calls.load() == 0 && secondsSince (start) < 10.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (calls.load(), 1);
    // Leaves time for a stray second request to arrive before they are counted.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (feedServer.requests().size(), 1u);
    sv::update::resetForTests();
    sv::update::setFeed (feedAt ("/closed")); // never the real feed from a test
}

TEST (UpdateSkip, TheSkippedBuildIsAWholeNumberFromTheFoldersSettings)
{
    // 213.0 counts because it is whole, and a negative number is returned as it is. Text, true and
    // null are not converted, and numbers too large for an int, such as 1e12, give 0 instead of
    // being cut down.
    const struct
    {
        const char* settings; // nullptr: no settings file
        int skipped;
    } cases[] = {
        { nullptr, 0 },
        { R"({ "skipUpdate": 213 })", 213 },
        { R"({ "skipUpdate": 213.0, "tourDone": true })", 213 },
        { R"({ "skipUpdate": -7 })", -7 },
        { R"({ "tourDone": true })", 0 },
        { R"({ "skipUpdate": null })", 0 },
        { R"({ "skipUpdate": "213" })", 0 },
        { R"({ "skipUpdate": true })", 0 },
        { R"({ "skipUpdate": 1e12 })", 0 },
        { R"({ "skipUpdate": 99999999999999999999999 })", 0 },
        { R"([ 213 ])", 0 },
        { R"({ "skipUpdate": 213 )", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case, so the one without a settings file cannot see the file of
        // the case before.
        const sv::test::TempFolder app;
        if (c.settings != nullptr)
            ASSERT_TRUE (app.file ("settings.json").replaceWithText (c.settings));
        EXPECT_EQ (sv::update::skippedBuildIn (app.dir), c.skipped) << (c.settings != nullptr ? c.settings : "no file");
    }
}

TEST_F (UpdateCheckTest, TheProcessCheckLeavesOutTheBuildSkippedInTheGivenFolder)
{
    feedServer.on ("/latest", FakeReply::text (R"({ "tag_name": "v0.1.213" })"));
    const sv::test::TempFolder app;
    ASSERT_TRUE (app.file ("settings.json").replaceWithText (R"({ "skipUpdate": 213 })"));
    sv::update::resetForTests();
    sv::update::setFeed (feedAt ("/latest"));
    std::atomic<int> calls{ 0 };
    // True means that a check was started, not that a release was found: the skipped build still
    // returns true.
    EXPECT_TRUE (sv::update::checkOnce (app.dir, [&] (const juce::String&) { ++calls; }));
    // Once the request has arrived, the wait that follows gives a wrong callback time to come.
    // Without this, zero calls could simply mean that the check had not begun.
    ASSERT_TRUE (feedServer.waitForRequests (1, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (calls.load(), 0);

    // The same folder lets a newer build through: the silence above was the skip's.
    feedServer.on ("/latest", FakeReply::text (R"({ "tag_name": "v0.1.214" })"));
    // The reset allows another check but keeps the feed address, so setFeed is not needed again.
    sv::update::resetForTests();
    EXPECT_TRUE (sv::update::checkOnce (app.dir, [&] (const juce::String&) { ++calls; }));
    const auto start = Clock::now();
    while (calls.load() == 0 && secondsSince (start) < 10.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (calls.load(), 1);
    sv::update::resetForTests();
    sv::update::setFeed (feedAt ("/closed"));
}
} // namespace
