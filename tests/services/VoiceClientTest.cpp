// The voice client's core against a fake helper on 127.0.0.1: the connection file, the loopback
// request layer, uploads, polling into the snapshot, and a thread that never hangs its owner.

#include "services/VoiceClient.h"
#include "services/LoopbackHttp.h"
#include "services/VoicePoll.h"

#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using sv::voice::Client;
using svtest::FakeHttpServer;
using svtest::FakeReply;

// At 15 characters of letters, digits, an underscore and a hyphen, this passes the connection file
// check. It is distinctive enough for the last test to search a snapshot's JSON for it.
const juce::String token = "tok_EN-9f3a7c21";

// The steady clock doesn't jump when the system time is set, so the time limits below measure real
// waiting.
double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Text that isn't JSON gives a void var instead of an error, which is how the tests make the body
// of a reply with nothing usable in it.
juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

// createTempFile only picks an unused name, so the constructor has to make the folder. The
// destructor removes whatever the test left inside.
struct TempDir
{
    juce::File dir = juce::File::createTempFile ("voicetest");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

// A thread that runs one function, so that the exit request reaches what it calls.
struct Runner : juce::Thread
{
    std::function<void()> work;
    explicit Runner (std::function<void()> f) : juce::Thread ("voice test runner"), work (std::move (f)) {}
    void run() override { work(); }
};

struct VoiceClientTest : ::testing::Test
{
    // Members are built from top to bottom: the proxy variables are dealt with before the helper
    // exists, and tmp comes before connection, whose path is made from it.
    svtest::NoProxyEnvironment noProxy;
    TempDir tmp;
    FakeHttpServer helper;
    juce::File connection = tmp.dir.getChildFile ("voice-helper.json");

    // Each test starts with a valid connection file and a helper that answers both requests of a
    // poll. A test changes an answer by calling on() again for the same path.
    void SetUp() override
    {
        writeConnection (helper.port(), token);
        helper.on ("/api/options",
                   FakeReply::text (R"({ "voices": [ "Ada", "Bo" ], "tracks": [ "t1" ], "stages": [ [ "sing", "Singing" ] ] })"));
        helper.on ("/api/jobs", FakeReply::text ("[]"));
    }

    // The port isn't checked here, so a test can name one where nothing listens. The whole file is
    // replaced, and a client sees the change the next time it reads it.
    void writeConnection (int port, const juce::String& tokenText)
    {
        connection.replaceWithText ("{ \"port\": " + juce::String (port) + ", \"token\": \"" + tokenText + "\" }");
    }

    // truncate() stretches the four bytes to the wanted size with zeros, normally as a hole that
    // takes no disk space, so even 300 MiB is made at once. A size under 4 would cut into the RIFF
    // mark.
    juce::File wavOfSize (const juce::String& name, juce::int64 size)
    {
        auto f = tmp.dir.getChildFile (name);
        f.replaceWithText ("RIFF");
        EXPECT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) size), 0);
        return f;
    }
};
} // namespace

// The table tries both sides of each limit: ports 1024 to 65535, whole numbers only, and tokens of
// 8 to 200 characters without dots, spaces or line breaks.
TEST_F (VoiceClientTest, TheConnectionFileIsCheckedBeforeAnythingIsTrusted)
{
    // Port and token are fine and stand at the front. Only the padding, which pushes the closing
    // brace past character 4000, makes the client refuse it.
    const juce::String longObject =
        "{ \"port\": 4242, \"token\": \"abcdefgh\", \"pad\": \"" + juce::String::repeatedString ("x", 4000) + "\" }";
    const struct
    {
        const char* name;
        juce::String text; // empty: no file at all
        bool ok;
    } cases[] = {
        { "no file", {}, false },
        { "port 1023", R"({ "port": 1023, "token": "abcdefgh" })", false },
        { "port 65536", R"({ "port": 65536, "token": "abcdefgh" })", false },
        { "port 1024", R"({ "port": 1024, "token": "abcdefgh" })", true },
        { "port 65535", R"({ "port": 65535, "token": "abcdefgh" })", true },
        { "port as a fraction", R"({ "port": 4242.5, "token": "abcdefgh" })", false },
        { "port missing", R"({ "token": "abcdefgh" })", false },
        { "token of 7", R"({ "port": 4242, "token": "abcdefg" })", false },
        { "token of 8", R"({ "port": 4242, "token": "aB3-_xyz" })", true },
        { "token of 200", "{ \"port\": 4242, \"token\": \"" + juce::String::repeatedString ("a", 200) + "\" }", true },
        { "token of 201", "{ \"port\": 4242, \"token\": \"" + juce::String::repeatedString ("a", 201) + "\" }", false },
        { "token with a dot", R"({ "port": 4242, "token": "abcd.efgh" })", false },
        { "token with a space", R"({ "port": 4242, "token": "abcd efgh" })", false },
        { "token with a line break", R"({ "port": 4242, "token": "abcdefgh\r\nX-Evil: 1" })", false },
        { "not JSON", "port=4242", false },
        { "an object closing after character 4000", longObject, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // SetUp has already written a valid file, and each case leaves its own, so without this
        // the "no file" case would read one.
        connection.deleteFile();
        if (c.text.isNotEmpty())
            connection.replaceWithText (c.text);
        Client client (connection);
        EXPECT_EQ (client.readConnection(), c.ok);
        const auto s = client.copySnapshot();
        // Reading the file contacts nobody, so even a good one leaves the client unconnected. It
        // takes a poll that the helper answers to change that.
        EXPECT_FALSE (s.connected);
        // A good file leaves the status empty, a missing one counts as not started, and one that
        // is there but refused is called unreadable.
        EXPECT_EQ (s.status, c.ok ? "" : c.text.isEmpty() ? "not started (no connection file)" : "its connection file isn't readable");
    }

    // A folder, a FIFO and a huge file there: refused at once, never read whole or waited on.
    connection.deleteFile();
    connection.createDirectory();
    EXPECT_FALSE (Client (connection).readConnection());
    connection.deleteRecursively();
    // A plain open of a FIFO for reading waits until somebody opens the other end, which nobody
    // does here. The one-second limit below shows that the client doesn't wait.
    ASSERT_EQ (::mkfifo (connection.getFullPathName().toRawUTF8(), 0600), 0);
    {
        Client client (connection);
        const auto start = Clock::now();
        EXPECT_FALSE (client.readConnection());
        EXPECT_LT (secondsSince (start), 1.0);
        EXPECT_EQ (client.copySnapshot().status, "its connection file isn't readable");
    }
    connection.deleteFile();
    {
        // 64 blocks of 1 MiB make 64 MiB of spaces before a valid object. JSON allows leading
        // spaces, so the size is the only reason to refuse it. The inner scope closes the stream
        // before the client reads the file.
        juce::FileOutputStream out (connection);
        for (int i = 0; i < 64; ++i)
            out.writeRepeatedByte (' ', 1 << 20);
        out.writeText (R"({ "port": 4242, "token": "abcdefgh" })", false, false, nullptr);
    }
    EXPECT_FALSE (Client (connection).readConnection());

    // Without a file of its own the client reads SV_VOICE_HELPER_FILE; on Linux, unset means none.
    writeConnection (4242, "abcdefgh");
    ::setenv ("SV_VOICE_HELPER_FILE", connection.getFullPathName().toRawUTF8(), 1);
    // The variable belongs to the whole process, so it is unset again right after this check, and
    // the next client is built without it.
    EXPECT_TRUE (Client().readConnection());
    ::unsetenv ("SV_VOICE_HELPER_FILE");
    Client unset;
    EXPECT_FALSE (unset.readConnection());
    EXPECT_EQ (unset.copySnapshot().status, "not started (no connection file)");
}

// errorOf prefers the helper's own "error" text. If that is empty or missing, the sentence comes
// from the status, where 0 means that no reply came at all.
TEST (VoiceClient, SentencesAndJobIds)
{
    // In the last case the line break and the escape each turn into one space, while the spaces
    // left by the direction mark and the tab at the end are trimmed, giving "no such [2J voice".
    const struct
    {
        const char* reply;
        int status;
        juce::String sentence;
    } cases[] = {
        { R"({ "error": "" })", 500, "the voice helper said no (500)" },
        { R"({ "error": "" })", 0, "the voice helper didn't answer" },
        { R"({ "error": "no such voice" })", 404, "no such voice" },
        { "[ 1 ]", 302, "the voice helper said no (302)" },
        { "", 0, "the voice helper didn't answer" },
        // Line breaks, escapes and direction marks are shown as spaces.
        { R"({ "error": "no\nsuch\u001b[2J voice\u202e\t" })", 404, "no such [2J voice" },
    };
    for (auto& c : cases)
        EXPECT_EQ (Client::errorOf (parse (c.reply), c.status), c.sentence) << c.reply;
    // The é takes two bytes in UTF-8, so this tells a limit in characters from one in bytes: 300
    // characters are kept, where 300 bytes would leave only 150.
    const auto longError =
        Client::errorOf (parse ("{ \"error\": \"" + juce::String::repeatedString (juce::String::fromUTF8 ("é"), 500) + "\" }"), 500);
    EXPECT_EQ (longError, juce::String::repeatedString (juce::String::fromUTF8 ("é"), 300));

    // A job id is exactly twelve lower-case hex digits. Upper case, 11 or 13 digits, an empty
    // string and the letter g each fail.
    for (auto [id, valid] : { std::pair{ "0123456789ab", true },
                              { "fedcba987654", true },
                              { "0123456789AB", false },
                              { "0123456789abc", false },
                              { "0123456789a", false },
                              { "", false },
                              { "0123456789ag", false } })
        EXPECT_EQ (sv::voice::validJobId (id), valid) << id;
}

TEST_F (VoiceClientTest, RequestsGoToTheLoopbackPortWithTheTokenAndNowhereElse)
{
    // A proxy named in the environment and a second server that a redirect points at hear nothing.
    FakeHttpServer proxy, elsewhere;
    // Set before the client is built, so the variables would take effect whether they were read at
    // construction or at each request.
    for (auto* name : svtest::NoProxyEnvironment::names())
        ::setenv (name, proxy.base().toRawUTF8(), 1);
    helper.on ("/api/options", FakeReply::redirect (elsewhere.base() + "/api/options"));

    Client client (connection);
    ASSERT_TRUE (client.readConnection());
    // Starts at a value no call reports here, so a call that left the status alone would be
    // noticed.
    int status = -1;
    const juce::var body = parse (juce::String::fromUTF8 (R"({ "id": "0123456789ab", "text": "é" })"));
    // A body makes the call a POST, and a null pointer makes it a GET. This test gives the helper
    // no answer for /api/cancel, hence the 404, but the request is still recorded.
    client.callJson ("/api/cancel", &body, status);
    EXPECT_EQ (status, 404);
    client.callJson ("/api/options", nullptr, status);
    // The redirect comes back to the caller as a plain 302 and isn't followed.
    EXPECT_EQ (status, 302);
    // Unset before the assertions, so that an ASSERT returning early can't leave the process
    // pointing at the proxy.
    for (auto* name : svtest::NoProxyEnvironment::names())
        ::unsetenv (name);

    // Connections are counted, not requests, so even one that was opened and never used would
    // show.
    EXPECT_EQ (proxy.connections(), 0);
    EXPECT_EQ (elsewhere.connections(), 0);
    const auto requests = helper.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].target, "/api/cancel");
    EXPECT_EQ (requests[0].headers.getValue ("X-Token", {}), token);
    EXPECT_EQ (requests[0].headers.getValue ("Content-Type", {}), "application/json");
    EXPECT_FALSE (requests[0].bodyText().containsAnyOf ("\r\n")) << "one line";
    EXPECT_EQ (parse (requests[0].bodyText())["text"].toString(), juce::String::fromUTF8 ("é"));
    // The length has to count bytes. If the é is sent as its two UTF-8 bytes, a count of
    // characters would come out one short.
    EXPECT_EQ (requests[0].bodySize, (juce::int64) requests[0].headers.getValue ("Content-Length", {}).getLargeIntValue());
    EXPECT_EQ (requests[1].method, "GET");
    EXPECT_EQ (requests[1].headers.getValue ("X-Token", {}), token);
    EXPECT_FALSE (requests[1].headers.containsKey ("Content-Type"));
    EXPECT_EQ (requests[1].bodySize, 0);
    EXPECT_EQ (client.url ("/api/jobs").toString (true), "http://127.0.0.1:" + juce::String (helper.port()) + "/api/jobs");
}

// For each way of ending a body, the call must report the status, the bytes it kept, and whether
// that was the whole body. A 200 alone doesn't mean the body is whole, so callers need to look at
// complete too.
TEST_F (VoiceClientTest, ReplyBodiesOfEveryFormAreReadUpToTheirCap)
{
    const std::string json = R"({ "name": "x" })";
    auto chunked = FakeReply::text (json);
    chunked.chunked = true;
    // Slices of 4 bytes spread the 15-byte body over four pieces, so the reader has to join them.
    chunked.bytesPerSlice = 4;
    auto closing = FakeReply::text (json);
    // Without a length, the closing of the connection is the only sign that the body has ended,
    // and here that counts as complete.
    closing.noLength = true;
    auto big = FakeReply::text ("RIFF");
    // 3 MiB against a cap of 2 MiB (2097152 bytes). The request below sets no cap, so this is the
    // default one.
    big.fillTo = 3 << 20;
    auto bigChunked = big;
    bigChunked.chunked = true;
    auto cutShort = FakeReply::text (json);
    // 100 bytes are announced and 15 sent. The 15 are kept, but the reply isn't complete.
    cutShort.announceLength = 100;
    const struct
    {
        const char* name;
        FakeReply reply;
        int status;
        juce::int64 bytes;
        bool complete;
    } cases[] = {
        { "with a length", FakeReply::text (json), 200, (juce::int64) json.size(), true },
        { "chunked", chunked, 200, (juce::int64) json.size(), true },
        { "ended by the close", closing, 200, (juce::int64) json.size(), true },
        { "over the cap", big, 200, 2097152, false },
        { "chunked over the cap", bigChunked, 200, 2097152, false },
        { "shorter than announced", cutShort, 200, (juce::int64) json.size(), false },
        { "a server error", FakeReply::text ("{}", 500), 500, 2, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        helper.on ("/x", c.reply);
        juce::MemoryOutputStream out;
        sv::voice::LoopbackRequest request;
        request.port = helper.port();
        request.path = "/x";
        request.timeoutMs = 1000;
        const auto reply = sv::voice::loopbackCall (request, out);
        EXPECT_EQ (reply.status, c.status);
        EXPECT_EQ (reply.bodyBytes, c.bytes);
        // The count in the reply must match what was written to the stream, also where the cap cut
        // the body short.
        EXPECT_EQ ((juce::int64) out.getDataSize(), c.bytes);
        EXPECT_EQ (reply.complete, c.complete);
    }
}

TEST_F (VoiceClientTest, ADeadOrHungHelperGivesStatusZeroWithinTheTimeOut)
{
    // Takes a port that was free a moment ago: the server is destroyed at the end of the block, so
    // a connection there should be refused at once.
    int closedPort;
    {
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    FakeReply never;
    never.neverAnswer = true;
    helper.on ("/hung", never);
    // The refused connection gets half a second, well under the 4 s time-out, so it can't pass by
    // waiting that out. The hung one may use the whole time-out, with a second to spare.
    for (auto [port, path, most] : { std::tuple{ closedPort, "/api/options", 0.5 }, { helper.port(), "/hung", 5.0 } })
    {
        sv::voice::LoopbackRequest request;
        request.port = port;
        request.path = path;
        request.timeoutMs = 4000;
        juce::MemoryOutputStream out;
        const auto start = Clock::now();
        EXPECT_EQ (sv::voice::loopbackCall (request, out).status, 0);
        EXPECT_LT (secondsSince (start), most);
    }
}

// A helper that trickles its reply a byte at a time keeps every wait under the time-out, so only a
// deadline for the whole request frees the client's thread.
TEST_F (VoiceClientTest, ATricklingHelperIsCutOffAtTheRequestsDeadline)
{
    // 1000 bytes at one per 100 ms would take about 100 s. No single wait comes near the 4 s
    // time-out, so it is the 1.5 s deadline that has to end the call, after some 15 bytes.
    auto trickle = FakeReply::text (std::string (1000, 'x'));
    trickle.bytesPerSlice = 1;
    trickle.sliceMs = 100;
    helper.on ("/slow", trickle);
    sv::voice::LoopbackRequest request;
    request.port = helper.port();
    request.path = "/slow";
    request.timeoutMs = 4000;
    request.deadlineMs = 1500;
    juce::MemoryOutputStream out;
    const auto start = Clock::now();
    const auto reply = sv::voice::loopbackCall (request, out);
    // Below the time-out as well, so a call that was ended by the time-out instead of the deadline
    // fails here.
    EXPECT_LT (secondsSince (start), 4.0);
    EXPECT_FALSE (reply.complete);
    EXPECT_LT (reply.bodyBytes, 1000);
}

TEST_F (VoiceClientTest, UploadsSendTheFileWithinItsLimits)
{
    // Answers with a name of 150 characters, of which the client keeps 120.
    helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
               { return FakeReply::json (parse ("{ \"name\": \"" + juce::String::repeatedString ("n", 150) + "\" }")); });
    Client client (connection);
    ASSERT_TRUE (client.readConnection());
    const juce::String refused = "that file can't be sent (a WAV under 300 MB)";

    // Both limits are inclusive: 44 bytes and 300 x 1048576 = 314572800 bytes are sent, one byte
    // less or more is not.
    const struct
    {
        const char* name;
        juce::int64 size;
        bool sent;
    } sizes[] = {
        { "43 bytes", 43, false }, { "44 bytes", 44, true }, { "300 MiB", 314572800, true }, { "300 MiB and 1", 314572801, false }
    };
    for (auto& s : sizes)
    {
        SCOPED_TRACE (s.name);
        // Counted before each upload, because a refused file must not reach the helper even as an
        // empty request.
        const auto before = helper.requests().size();
        auto file = wavOfSize ("take.wav", s.size);
        juce::String error;
        const auto name = client.upload (file, "guide", error);
        EXPECT_EQ (name.isNotEmpty(), s.sent);
        EXPECT_EQ (error, s.sent ? "" : refused);
        EXPECT_EQ (helper.requests().size(), before + (s.sent ? 1 : 0));
        if (s.sent)
        {
            EXPECT_EQ (name, juce::String::repeatedString ("n", 120));
            const auto r = helper.requests().back();
            EXPECT_EQ (r.bodySize, s.size);
            EXPECT_EQ (r.headers.getValue ("Content-Type", {}), "audio/wav");
            EXPECT_EQ (r.headers.getValue ("X-Token", {}), token);
        }
        file.deleteFile();
    }

    juce::String error;
    EXPECT_EQ (client.upload (tmp.dir.getChildFile ("missing.wav"), "voice", error), "");
    EXPECT_EQ (error, refused);
    // A folder and an empty File are refused like a missing file, with an empty name as the
    // result.
    EXPECT_EQ (client.upload (tmp.dir, "voice", error), "");
    EXPECT_EQ (client.upload ({}, "voice", error), "");

    // The name is cut to 60 characters and percent-encoded.
    const auto longName =
        juce::String::repeatedString (juce::String::fromUTF8 ("ä"), 40) + juce::String::repeatedString ("b", 36) + " &=.wav";
    // 40 ä, 36 b and the 7 characters at the end make 83, so the cut falls among the b's.
    auto file = wavOfSize (longName, 100);
    EXPECT_TRUE (client.upload (file, "voice", error).isNotEmpty());
    const auto r = helper.requests().back();
    EXPECT_EQ (r.query ("kind"), "voice");
    // What is left is 40 ä and 20 b, with the ending cut off too. The ä still has to survive the
    // percent-encoding, and a limit in bytes would have kept fewer letters.
    EXPECT_EQ (r.query ("name"), longName.substring (0, 60));
    EXPECT_EQ (r.queryKeys(), juce::StringArray ({ "kind", "name" }));

    // The helper's own sentence reaches the caller through error, and the returned name is empty.
    helper.on ("/api/upload", FakeReply::text (R"({ "error": "disk full" })", 507));
    EXPECT_EQ (client.upload (file, "voice", error), "");
    EXPECT_EQ (error, "disk full");
}

TEST (VoicePoll, RepliesAreReadIntoBoundedLists)
{
    // The extra text goes in unchanged after the state, so it has to start with its own comma.
    auto job = [] (const juce::String& id, const juce::String& extra = {})
    { return "{ \"id\": \"" + id + "\", \"state\": \"done\"" + extra + " }"; };
    // The base is a one followed by eleven zeros in hex, so each id has twelve digits and ends in
    // its number: 19 gives 100000000013.
    auto idOf = [] (int i) { return juce::String::toHexString (0x100000000000LL + i).substring (0, 12); };

    juce::StringArray many;
    for (int i = 0; i < 25; ++i)
        many.add (job (idOf (i)));
    // The first 20 of the 25 are kept, in the helper's order.
    auto jobs = sv::voice::readJobs (parse ("[" + many.joinIntoString (",") + "]"));
    ASSERT_EQ (jobs.size(), 20u);
    EXPECT_EQ (jobs[19].id, idOf (19));

    // Three entries get bad ids or none. They are skipped before the limit of 20 is counted, so
    // the later ones move up: index 2 now holds job 3, and index 19 holds job 22.
    many.set (2, job ("0123456789AB"));
    many.set (7, job ("0123456789abc"));
    many.set (11, "{ \"state\": \"done\" }");
    jobs = sv::voice::readJobs (parse ("[" + many.joinIntoString (",") + "]"));
    ASSERT_EQ (jobs.size(), 20u);
    EXPECT_EQ (jobs[2].id, idOf (3));
    EXPECT_EQ (jobs[19].id, idOf (22));

    const juce::String id = "00aa11bb22cc";
    // A result's number comes from its path, not from "n". The path must name this job and a
    // version from 1 to 9, so vocal_0, vocal_12 and the one under another id are dropped, and the
    // last entry counts as 9 although it says 12.
    jobs = sv::voice::readJobs (parse ("[" +
                                       job (id, R"(, "title": ")" + juce::String::repeatedString ("t", 70) + R"(", "created": 1700000000.5,
        "results": [ { "n": 0, "vocal": "/audio/00aa11bb22cc/vocal_0.wav" },
                     { "n": 1, "vocal": "/audio/ffffffffffff/vocal_1.wav" },
                     { "n": 2, "vocal": "/audio/00aa11bb22cc/vocal_2.wav", "words": 150, "key": -3, "heard": "la la" },
                     { "n": 12, "vocal": "/audio/00aa11bb22cc/vocal_12.wav" },
                     { "n": 12, "vocal": "/audio/00aa11bb22cc/vocal_9.wav", "words": 1e300 } ])") +
                                       "]"));
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].title.length(), 60);
    // The fraction has to survive, so the time can't pass through a whole number on its way.
    EXPECT_EQ (jobs[0].created, 1700000000.5);
    // This job has no "opts", so these are the defaults: clean is on, the other two off.
    EXPECT_TRUE (jobs[0].clean);
    EXPECT_FALSE (jobs[0].guide || jobs[0].written);
    ASSERT_EQ (jobs[0].results.size(), 2u);
    EXPECT_EQ (jobs[0].results[0].n, 2);
    // Words are limited to 100 at most and a key of -3 becomes 0. The 1e300 further down must give
    // 100 too, which it could not if it were converted to an int before being limited.
    EXPECT_EQ (jobs[0].results[0].words, 100);
    EXPECT_EQ (jobs[0].results[0].key, 0);
    EXPECT_EQ (jobs[0].results[0].heard, "la la");
    EXPECT_EQ (jobs[0].results[1].n, 9);
    EXPECT_EQ (jobs[0].results[1].words, 100);

    // The guide counts as set only with a name that isn't empty, and "opts" that isn't an object
    // is treated as if it were missing.
    for (auto [opts, clean, guide, written] : { std::tuple{ "{}", true, false, false },
                                                { R"({ "clean": false, "guide": "take.wav", "written": true })", false, true, true },
                                                { R"({ "guide": "" })", true, false, false },
                                                { "[ 1 ]", true, false, false } })
    {
        const auto j = sv::voice::readJobs (parse ("[" + job (id, juce::String (", \"opts\": ") + opts) + "]"));
        ASSERT_EQ (j.size(), 1u);
        EXPECT_EQ (j[0].clean, clean) << opts;
        EXPECT_EQ (j[0].guide, guide) << opts;
        EXPECT_EQ (j[0].written, written) << opts;
    }
    EXPECT_TRUE (sv::voice::readJobs (parse (R"({ "jobs": [] })")).empty());

    juce::StringArray stages;
    // 13 good stages, each with a third item that is ignored. The three insertions below make the
    // list w0, a lone word, a bare string, an overlong pair, then w1 to w12.
    for (int i = 0; i < 13; ++i)
        stages.add ("[ \"w" + juce::String (i) + "\", \"Label\", \"extra\" ]");
    stages.insert (1, "[ \"alone\" ]");
    stages.insert (2, "\"flat\"");
    stages.insert (3, "[ \"" + juce::String::repeatedString ("w", 30) + "\", \"" + juce::String::repeatedString ("l", 80) + "\" ]");
    juce::StringArray voices;
    for (int i = 0; i < 210; ++i)
        voices.add ("\"" + juce::String::repeatedString ("v", 130) + "\"");
    sv::voice::Snapshot s;
    // "tracks" is a string here instead of a list, which leaves the tracks empty without spoiling
    // the voices or stages.
    sv::voice::readOptions (parse ("{ \"voices\": [" + voices.joinIntoString (",") + "], \"tracks\": \"none\", \"stages\": [" +
                                   stages.joinIntoString (",") + "] }"),
                            s);
    EXPECT_EQ (s.voices.size(), 200);
    EXPECT_EQ (s.voices[0].length(), 120);
    EXPECT_TRUE (s.tracks.isEmpty());
    // Without the two malformed entries 14 remain, of which 12 are kept: w0, the overlong pair cut
    // to 20 and 60 characters, then w1 to w10.
    ASSERT_EQ (s.stages.size(), 12u);
    EXPECT_EQ (s.stages[0].first, "w0");
    EXPECT_EQ (s.stages[1].first.length(), 20);
    EXPECT_EQ (s.stages[1].second.length(), 60);
    EXPECT_EQ (s.stages[11].first, "w10");
}

TEST_F (VoiceClientTest, APollPublishesInOneStepAndAFailedOneKeepsTheLists)
{
    helper.on ("/api/jobs",
               FakeReply::text (R"([ { "id": "0123456789ab", "state": "done" }, { "id": "ba9876543210", "state": "running" } ])"));
    Client client (connection);
    client.say ("Started", false);
    client.poll();
    auto s = client.copySnapshot();
    EXPECT_TRUE (s.connected);
    EXPECT_EQ (s.status, "");
    EXPECT_EQ (s.voices, juce::StringArray ({ "Ada", "Bo" }));
    ASSERT_EQ (s.jobs.size(), 2u);
    EXPECT_FALSE (client.jobsPending.load()) << "only the first job counts";
    EXPECT_EQ (s.message, "Started") << "a command's sentence survives the poll";
    // One step for say() and one for the poll. If connection, lists and jobs were published
    // separately, the count would be higher.
    EXPECT_EQ (s.counter, 2);

    helper.on ("/api/jobs", FakeReply::text (R"([ { "id": "ba9876543210", "state": "queued" } ])"));
    // The job now at the front is queued, and that alone makes jobs pending, where the running job
    // in second place didn't.
    client.poll();
    EXPECT_TRUE (client.jobsPending.load());

    const struct
    {
        FakeReply options;
        juce::String status;
    } failures[] = {
        { FakeReply::text ("{}", 500), "it answered oddly (500)" },
        { FakeReply::text ("[ \"Ada\" ]"), "it answered oddly (200)" },
        { FakeReply::text ("not json", 503), "it answered oddly (503)" },
    };
    // Each failure brings a new status sentence, so its first poll is published once. Jobs, voices
    // and the pending flag stay as the last good poll left them. The middle case shows that a 200
    // isn't enough: the body has to be an object.
    for (auto& f : failures)
    {
        helper.on ("/api/options", f.options);
        const auto before = client.copySnapshot().counter;
        client.poll();
        s = client.copySnapshot();
        EXPECT_FALSE (s.connected);
        EXPECT_EQ (s.status, f.status);
        EXPECT_EQ (s.voices, juce::StringArray ({ "Ada", "Bo" }));
        EXPECT_EQ (s.jobs.size(), 1u);
        EXPECT_TRUE (client.jobsPending.load());
        client.poll(); // the same failure again changes nothing
        EXPECT_EQ (client.copySnapshot().counter, before + 1);
    }

    // The jobs request failing still connects, with no jobs.
    helper.on ("/api/options", FakeReply::text (R"({ "voices": [] })"));
    // The options alone decide whether the client is connected. A failed jobs request empties the
    // list and clears the pending flag, unlike a failed options request, which keeps both.
    helper.on ("/api/jobs", FakeReply::text ("oops", 500));
    client.poll();
    s = client.copySnapshot();
    EXPECT_TRUE (s.connected);
    EXPECT_TRUE (s.jobs.empty());
    EXPECT_FALSE (client.jobsPending.load());

    // Each poll reads the connection file again, so a helper that goes away or comes back on
    // another port is noticed without a new client.
    connection.deleteFile();
    client.poll();
    EXPECT_EQ (client.copySnapshot().status, "not started (no connection file)");
    int closedPort;
    {
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    // Now the file is fine and only the port is dead, which gets a sentence of its own.
    writeConnection (closedPort, token);
    client.poll();
    EXPECT_EQ (client.copySnapshot().status, "not running (nothing answered on its port)");
}

TEST_F (VoiceClientTest, ReadersCopyingDuringPublishesSeeWholeSnapshots)
{
    // Two alternating helpers' answers whose list sizes go together.
    std::atomic<int> flip{ 0 };
    helper.on (
        "/api/options",
        [&] (const svtest::FakeRequest&)
        {
            juce::StringArray voices;
            // Read once per reply, so voices and tracks always have the same length, 1 or 150. A
            // copy that mixed two publishes would show one of each.
            const int n = (flip % 2) == 0 ? 1 : 150;
            for (int i = 0; i < n; ++i)
                voices.add ("\"v" + juce::String (i) + "\"");
            return FakeReply::text (
                ("{ \"voices\": [" + voices.joinIntoString (",") + "], \"tracks\": [" + voices.joinIntoString (",") + "] }").toStdString());
        });
    helper.on ("/api/jobs",
               [&] (const svtest::FakeRequest&)
               {
                   // Moves on only with the jobs request, which ends a poll, so successive polls
                   // get lists of different lengths.
                   ++flip;
                   return FakeReply::text ("[]");
               });
    Client client (connection);
    std::atomic<bool> done{ false };
    std::atomic<int> torn{ 0 }, copies{ 0 };
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back (
            [&]
            {
                while (!done)
                {
                    const auto s = client.copySnapshot();
                    if (s.voices.size() != s.tracks.size())
                        ++torn;
                    ++copies;
                }
            });
    // The polls run on this thread while two readers copy without pause.
    for (int i = 0; i < 30; ++i)
        client.poll();
    // Has to come before the joins, or the readers would never leave their loops. The joins come
    // before the checks, so the counts no longer change.
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (copies.load(), 0);
    // Each poll brings lists that differ from the last, so each of the 30 is published, once.
    EXPECT_EQ (client.copySnapshot().counter, 30);
}

TEST_F (VoiceClientTest, TheThreadStartsWhenWantedAndStopsPromptlyEvenMidRequest)
{
    {
        Client client (connection);
        // Building a client starts no thread. Asking for polls does.
        EXPECT_FALSE (client.isThreadRunning());
        EXPECT_EQ (client.getThreadName(), "Brakkensol voice");
        client.setPollWanted (true);
        EXPECT_TRUE (client.isThreadRunning());
        const auto start = Clock::now();
        // Waits for the second poll, which shows that the thread repeats by itself, but gives up
        // after 10 s so a stuck thread fails the test instead of hanging it.
        while (client.pollsDone() < 2 && secondsSince (start) < 10.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_GE (client.pollsDone(), 2) << "polls again about every 1.5 s";
        client.setPollWanted (false);
        EXPECT_TRUE (client.stop());
    }

    FakeReply never;
    never.neverAnswer = true;
    helper.on ("/api/options", never);
    Client client (connection);
    const auto before = helper.requests().size();
    client.setPollWanted (true);
    // Once the helper has the request, the client's thread is waiting for an answer that never
    // comes, and stop() has to break into that wait.
    ASSERT_TRUE (helper.waitForRequests (before + 1, 5000));
    const auto start = Clock::now();
    EXPECT_TRUE (client.stop());
    // A stop that waited for the hung reply to time out would miss this limit.
    EXPECT_LT (secondsSince (start), 1.0);

    // The token went nowhere but the header.
    const auto json = juce::JSON::toString (sv::voice::toJson (client.copySnapshot()));
    EXPECT_FALSE (json.contains (token));
}
