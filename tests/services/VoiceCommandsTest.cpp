// The voice client's commands against a fake helper: what each sends, what it says, and that a
// stopped transfer leaves nothing half-written.

#include "services/VoiceClient.h"

#include "support/FakeHttpServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using sv::voice::Client;
using svtest::FakeHttpServer;
using svtest::FakeReply;

const juce::String token = "Cmd-token_42";

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct TempDir
{
    juce::File dir = juce::File::createTempFile ("voicecmdtest");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

// A DynamicObject keeps its properties in the order they were added, so this gives the keys as
// they stood in the JSON text. Anything but an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

// Each test gets a helper that accepts everything and a client that takes its port and token from
// the connection file. The client works through its commands on its own thread, so tests queue
// them, wait for the count, then look at the helper's requests and the snapshot.
struct VoiceCommandsTest : ::testing::Test
{
    svtest::NoProxyEnvironment noProxy;
    TempDir tmp;
    FakeHttpServer helper;
    juce::File connection = tmp.dir.getChildFile ("voice-helper.json");
    // The spaces and parentheses in the name show whether it gets through the query string
    // unharmed.
    juce::File section = tmp.dir.getChildFile ("Verse (8 bars).wav");

    void SetUp() override
    {
        connection.replaceWithText ("{ \"port\": " + juce::String (helper.port()) + ", \"token\": \"" + token + "\" }");
        // 64 bytes, enough to pass the client's smallest upload size of 44.
        section.replaceWithText ("RIFF" + juce::String::repeatedString ("s", 60));
        helper.on ("/api/options", FakeReply::text (R"({ "voices": [ "Ada" ] })"));
        helper.on ("/api/jobs", FakeReply::text ("[]"));
        // The returned name is built from kind and name, so a create request shows which upload
        // each of its fields came from.
        helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
                   { return FakeReply::json (juce::JSON::parse ("{ \"name\": \"" + r.query ("kind") + "-" + r.query ("name") + "\" }")); });
        helper.on ("/api/create", FakeReply::text (R"({ "id": "0123456789ab" })"));
        helper.on ("/api/cancel", FakeReply::text ("{}"));
    }

    // The section is handed over as a function that the client calls later. It captures a copy of
    // the path, so it doesn't depend on the fixture.
    Client::Request request()
    {
        Client::Request r;
        const auto file = section;
        r.sectionAudio = [file] { return file; };
        return r;
    }

    // n is the total since the client was built, not the number of new commands, so tests that go
    // on with one client pass a growing count. The ASSERT only leaves this function: the caller
    // carries on after a failure.
    static void waitForCommands (Client& client, int n, double seconds = 30.0)
    {
        const auto start = Clock::now();
        while (client.commandsDone() < n && secondsSince (start) < seconds)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_EQ (client.commandsDone(), n);
    }

    std::vector<svtest::FakeRequest> creates() const { return helper.requestsFor ("/api/create"); }
};
} // namespace

// Four kinds of command meet a missing connection file. Each has to end with the error and let the
// next one run, otherwise the count never reaches 4.
TEST_F (VoiceCommandsTest, WithoutTheHelperEveryCommandSaysSoAndTheQueueDrains)
{
    connection.deleteFile();
    Client client (connection);
    client.create (request());
    client.cancel ("0123456789ab");
    client.addVoice (section);
    client.fetch ("0123456789ab", 1, tmp.dir.getChildFile ("v.wav"));
    waitForCommands (client, 4);
    const auto s = client.copySnapshot();
    EXPECT_EQ (s.message, "The voice helper isn't running");
    EXPECT_TRUE (s.error);
    // Failing this early, a command isn't followed by a poll.
    EXPECT_EQ (client.pollsDone(), 0);
    // The fake helper is up all the time, but the client can learn its port only from the file
    // that was deleted.
    EXPECT_EQ (helper.connections(), 0);
}

TEST_F (VoiceCommandsTest, ACreateUploadsTheSectionAndSendsTheRequestInItsOrder)
{
    Client client (connection);
    auto r = request();
    // 6000 characters, of which 4000 are sent.
    r.lyrics = juce::String::repeatedString ("la ", 2000);
    r.style = "dark";
    r.voice = "Ada";
    r.key = "F#";
    r.tag = "12.500|Verse";
    client.create (r);
    waitForCommands (client, 1);

    const auto requests = helper.requests();
    // The upload, the create and the two requests of the poll after it. The checks rely on a
    // command counting as done only when that poll is over.
    ASSERT_GE (requests.size(), 4u);
    EXPECT_EQ (requests[0].path, "/api/upload");
    EXPECT_EQ (requests[0].query ("kind"), "track");
    EXPECT_EQ (requests[0].query ("name"), "Verse (8 bars).wav");
    EXPECT_EQ (requests[1].path, "/api/create");
    EXPECT_EQ (requests[2].path, "/api/options") << "a poll follows";

    const auto raw = requests[1].bodyText();
    // Looks at the raw text to see that consent is written out as false, in last place, and isn't
    // left out.
    EXPECT_TRUE (raw.endsWith ("\"consent\": false}")) << raw.getLastCharacters (80);
    EXPECT_EQ (requests[1].headers.getValue ("Content-Type", {}), "application/json");
    EXPECT_EQ (requests[1].headers.getValue ("X-Token", {}), token);
    const auto body = juce::JSON::parse (raw);
    // The order is part of what is checked. A request without a take, melodies, layer, quick or
    // loop has none of those keys.
    EXPECT_EQ (keysOf (body), juce::StringArray ({ "lyrics", "style", "track", "voice", "key", "bpm", "takes", "results", "tune", "runs",
                                                   "clean", "consent" }));
    EXPECT_EQ (body["lyrics"].toString().length(), 4000);
    // The name the helper gave back for the upload, not the name of the local file.
    EXPECT_EQ (body["track"].toString(), "track-Verse (8 bars).wav");
    // From here on, the values a request has when the test sets nothing.
    EXPECT_EQ ((int) body["bpm"], 120);
    EXPECT_EQ ((int) body["takes"], 4);
    EXPECT_EQ ((int) body["results"], 2);
    // A float of 0.95 widened to double is about 0.94999999, which isn't equal to this, so the
    // value has to be rounded before it is written.
    EXPECT_EQ ((double) body["tune"], 0.95);
    EXPECT_EQ ((int) body["runs"], 3);
    EXPECT_TRUE ((bool) body["clean"]);

    const auto s = client.copySnapshot();
    EXPECT_EQ (s.message, "Started");
    EXPECT_FALSE (s.error);
    EXPECT_FALSE (s.sending);
    // The tag is stored under the id from the helper's reply, which is how a caller finds its job
    // again among the others.
    EXPECT_EQ (s.tags.at ("0123456789ab"), "12.500|Verse");
    EXPECT_EQ (client.pollsDone(), 1);
    {
        // These maps belong to the client, whose thread may still be running, so reading them
        // directly needs its lock.
        const std::lock_guard<std::mutex> guard (client.lock);
        EXPECT_EQ (client.jobVoices.at ("0123456789ab"), "Ada") << "the accepted job remembers its voice";
        EXPECT_TRUE (client.layerJobs.empty()) << "no layer named: not a layer job";
    }
}

TEST_F (VoiceCommandsTest, NumbersAreRoundedAndClampedAndOptionalKeysFollowInOrder)
{
    Client client (connection);
    // The limits are 50 to 220 for bpm, 1 to 8 takes, 1 to 3 results, 0 to 8 runs and 0 to 1 for
    // tune. Rounding comes with them: 47.6 becomes 48 and is then raised to 50. Halves go to the
    // even number, so 140.5 gives 140 and 141.5 gives 142. A NaN gives the default, 120 or 0.95.
    const struct
    {
        double bpm;
        int takes, results, runs;
        float tune;
        int wantBpm, wantTakes, wantResults, wantRuns;
        double wantTune;
    } cases[] = {
        { 47.6, 0, 5, -1, 1.4f, 50, 1, 3, 0, 1.0 },
        { 140.5, 12, 0, 9, -0.5f, 140, 8, 1, 8, 0.0 },
        { 141.5, 8, 3, 0, 0.5f, 142, 8, 3, 0, 0.5 },
        { 300.0, 1, 1, 8, 0.25f, 220, 1, 1, 8, 0.25 },
        { std::nan (""), 4, 2, 3, std::nanf (""), 120, 4, 2, 3, 0.95 },
    };
    for (auto& c : cases)
    {
        auto r = request();
        r.bpm = c.bpm;
        r.takes = c.takes;
        r.results = c.results;
        r.runs = c.runs;
        r.tune = c.tune;
        client.create (r);
    }
    // All the creates are queued at once and run in order, so the request at index i belongs to
    // case i.
    waitForCommands (client, (int) std::size (cases));
    const auto sent = creates();
    ASSERT_EQ (sent.size(), std::size (cases));
    for (size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE (cases[i].bpm);
        const auto body = juce::JSON::parse (sent[i].bodyText());
        // Written as a whole number, not as 140.0.
        EXPECT_TRUE (body["bpm"].isInt());
        EXPECT_EQ ((int) body["bpm"], cases[i].wantBpm);
        EXPECT_EQ ((int) body["takes"], cases[i].wantTakes);
        EXPECT_EQ ((int) body["results"], cases[i].wantResults);
        EXPECT_EQ ((int) body["runs"], cases[i].wantRuns);
        EXPECT_DOUBLE_EQ ((double) body["tune"], cases[i].wantTune);
    }

    auto take = tmp.dir.getChildFile ("take.wav");
    take.replaceWithText ("RIFF" + juce::String::repeatedString ("t", 60));
    auto r = request();
    r.take = take;
    // Melodies come from a function as well, and the list it returns is put into the request as it
    // is.
    r.melodies = [] { return juce::JSON::parse ("[ { \"notes\": [ 60, 62 ] } ]"); };
    r.layer = "choir";
    r.quick = true;
    r.loopBars = 4;
    client.create (r);
    waitForCommands (client, (int) std::size (cases) + 1);
    const auto body = juce::JSON::parse (creates().back().bodyText());
    // The optional keys follow the fixed ones, in this order.
    EXPECT_EQ (keysOf (body), juce::StringArray ({ "lyrics", "style", "track", "voice", "key", "bpm", "takes", "results", "tune", "runs",
                                                   "clean", "consent", "guide", "melodies", "layer", "quick", "loop_bars" }));
    // The take goes through an upload of its own with the kind "guide", and its returned name ends
    // up here.
    EXPECT_EQ (body["guide"].toString(), "guide-take.wav");
    EXPECT_EQ ((int) body["melodies"][0]["notes"][1], 62);
    EXPECT_TRUE ((bool) body["quick"]);
    EXPECT_EQ ((int) body["loop_bars"], 4);
    // Declared after the client, so the lock is released before the client is destroyed.
    const std::lock_guard<std::mutex> guard (client.lock);
    EXPECT_EQ (client.layerJobs.count ("0123456789ab"), 1u) << "a create with a layer makes a layer job";
}

TEST_F (VoiceCommandsTest, ACreateThatCannotStartSaysWhy)
{
    struct Case
    {
        const char* name;
        // Spoils one thing in a request that is otherwise good, so the sentence can only come from
        // that.
        std::function<void (Client::Request&)> change;
        juce::String sentence;
        bool created; // the create request was sent (and a poll followed)
    };
    auto missing = tmp.dir.getChildFile ("missing.wav");
    // A function that throws gives the same sentence as one that returns nothing usable. The
    // client has to catch the exception, since one that escaped its thread would end the program.
    const Case cases[] = {
        { "no section function", [] (Client::Request& r) { r.sectionAudio = nullptr; }, "Couldn't record the song section", false },
        { "no section file", [missing] (Client::Request& r) { r.sectionAudio = [missing] { return missing; }; },
          "Couldn't record the song section", false },
        { "a section function that throws",
          [] (Client::Request& r) { r.sectionAudio = []() -> juce::File { throw std::runtime_error ("render failed"); }; },
          "Couldn't record the song section", false },
        { "a take that can't be sent", [missing] (Client::Request& r) { r.take = missing; }, "that file can't be sent (a WAV under 300 MB)",
          false },
        { "an empty melody", [] (Client::Request& r) { r.melodies = [] { return juce::var (juce::Array<juce::var>()); }; },
          "Couldn't write a melody for these words", false },
        { "a melody that is not a list", [] (Client::Request& r) { r.melodies = [] { return juce::JSON::parse ("{}"); }; },
          "Couldn't write a melody for these words", false },
        { "a melody function that throws",
          [] (Client::Request& r) { r.melodies = []() -> juce::var { throw std::runtime_error ("no words"); }; },
          "Couldn't write a melody for these words", false },
    };
    Client client (connection);
    int done = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = request();
        c.change (r);
        client.create (r);
        // The same client serves all cases, which also shows that one failure doesn't stop the
        // commands after it.
        waitForCommands (client, ++done);
        const auto s = client.copySnapshot();
        EXPECT_EQ (s.message, c.sentence);
        EXPECT_TRUE (s.error);
        EXPECT_FALSE (s.sending);
        // Only creates are counted here. The section may well have been uploaded before the take
        // or the melody failed.
        EXPECT_TRUE (creates().empty());
        EXPECT_EQ (client.pollsDone(), 0);
    }

    // The helper refuses the upload, then the create itself; then accepts it with a bad id.
    helper.on ("/api/upload", FakeReply::text (R"({ "error": "disk full" })", 507));
    // The upload is refused before any create is sent, so the helper's sentence is shown and no
    // poll follows.
    client.create (request());
    waitForCommands (client, ++done);
    EXPECT_EQ (client.copySnapshot().message, "disk full");

    helper.on ("/api/upload", FakeReply::text (R"({ "name": "t.wav" })"));
    helper.on ("/api/create", FakeReply::text (R"({ "error": "that voice is busy" })", 409));
    client.create (request());
    waitForCommands (client, ++done);
    auto s = client.copySnapshot();
    EXPECT_EQ (s.message, "that voice is busy");
    EXPECT_TRUE (s.error);
    EXPECT_FALSE (client.jobsPending.load());
    // This is the first poll of the whole test, so neither the cases above nor the refused upload
    // made one.
    EXPECT_EQ (client.pollsDone(), 1) << "a refused create still polls";

    // Eleven digits, one too few. The create still counts as started, but without a valid id there
    // is nothing to store the tag under.
    helper.on ("/api/create", FakeReply::text (R"({ "id": "0123456789a" })"));
    auto r = request();
    r.tag = "mine";
    client.create (r);
    waitForCommands (client, ++done);
    s = client.copySnapshot();
    EXPECT_EQ (s.message, "Started");
    EXPECT_TRUE (s.tags.empty());
}

TEST_F (VoiceCommandsTest, CancelRunsInQueueOrderAndDropsBadIds)
{
    Client client (connection);
    // Bad ids are dropped in the call itself, before anything is queued.
    for (auto id : { "", "0123456789a", "0123456789abc", "0123456789AB" })
        client.cancel (id);
    client.fetch ("0123456789AB", 1, tmp.dir.getChildFile ("a.wav"));
    // Versions run from 1 to 9, so 0 and 10 are dropped as well, although the id is good.
    client.fetch ("0123456789ab", 0, tmp.dir.getChildFile ("a.wav"));
    client.fetch ("0123456789ab", 10, tmp.dir.getChildFile ("a.wav"));
    // The queue can be read without the lock here because no thread has been started, as the next
    // line checks.
    EXPECT_TRUE (client.queue.empty());
    EXPECT_FALSE (client.isThreadRunning());

    client.create (request());
    client.cancel ("0123456789ab");
    waitForCommands (client, 2);
    juce::StringArray order;
    for (auto& req : helper.requests())
        order.add (req.path);
    // Both were queued without waiting, so the order in which they arrived is the order of the
    // queue.
    EXPECT_LT (order.indexOf ("/api/create"), order.indexOf ("/api/cancel"));
    const auto cancel = helper.requestsFor ("/api/cancel");
    ASSERT_EQ (cancel.size(), 1u);
    EXPECT_EQ (cancel[0].bodyText(), "{\"id\": \"0123456789ab\"}");
    EXPECT_EQ (client.copySnapshot().message, "Stopping...");

    helper.on ("/api/cancel", FakeReply::text ("", 500));
    client.cancel ("0123456789ab");
    waitForCommands (client, 3);
    const auto s = client.copySnapshot();
    EXPECT_EQ (s.message, "the voice helper said no (500)");
    EXPECT_TRUE (s.error);
    // One poll for the create and one for each cancel, the refused one included.
    EXPECT_EQ (client.pollsDone(), 3);
}

TEST_F (VoiceCommandsTest, AddingAVoiceConvertsOtherFormatsToThirtySecondsOfMono)
{
    // Two minutes of stereo FLAC: left 0.5, right -0.25.
    constexpr double rate = 16000.0;
    auto flac = tmp.dir.getChildFile ("Singer take.flac");
    {
        // The writer takes over the stream and finishes the file when it is destroyed at the end
        // of this block, so the FLAC is whole before the client opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (flac.createOutputStream().release(), rate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // One second of sound, written 120 times.
        juce::AudioBuffer<float> block (2, 16000);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            block.setSample (0, i, 0.5f);
            block.setSample (1, i, -0.25f);
        }
        for (int s = 0; s < 120; ++s)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));
    }
    // The ending in capitals must count as a WAV. The contents are no real audio, so the upload
    // can only match if the file is sent as it is, without being decoded.
    auto upper = tmp.dir.getChildFile ("Plain.WAV");
    upper.replaceWithText ("RIFF" + juce::String::repeatedString ("w", 100));

    Client client (connection);
    client.addVoice (flac);
    client.addVoice (upper);
    waitForCommands (client, 2);

    const auto uploads = helper.requestsFor ("/api/upload");
    ASSERT_EQ (uploads.size(), 2u);
    EXPECT_EQ (uploads[0].query ("kind"), "voice");
    // The ending changes with the format, while the rest of the name stays.
    EXPECT_EQ (uploads[0].query ("name"), "Singer take.wav");
    juce::WavAudioFormat wav;
    // The memory stream doesn't copy the body, so the uploads have to outlive the reader. The
    // reader takes over the stream, and the last argument has it deleted if the format can't read
    // it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (uploads[0].body, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, rate);
    // 30 x 16000 = 480000 samples, a quarter of the recording. The rate stays as it was.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (30 * rate));
    juce::AudioBuffer<float> mono (1, 100);
    reader->read (&mono, 0, 100, 1000, true, false);
    // The mean of both channels: (0.5 - 0.25) / 2 = 0.125. The tolerance leaves room for rounding
    // to 16 bits.
    EXPECT_NEAR (mono.getSample (0, 50), 0.125f, 1e-3f);

    EXPECT_EQ (uploads[1].query ("name"), "Plain.WAV");
    EXPECT_EQ (uploads[1].bodyText(), upper.loadFileAsString());

    const auto s = client.copySnapshot();
    // The sentence names the voice as the helper called it, which here includes the "voice-" in
    // front.
    EXPECT_EQ (s.message, "Added the voice \"voice-Plain.WAV\"");
    EXPECT_FALSE (s.error);
    EXPECT_EQ (client.pollsDone(), 2);
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .findChildFiles (juce::File::findDirectories, false, "brakkensol-voice-*")
                     .isEmpty())
        << "the converted WAV's folder is gone";

    // A recording nothing reads, and an upload the helper refuses.
    auto garbage = tmp.dir.getChildFile ("memo.mp3");
    // The ending promises an MP3 but the contents are text, so no reader opens it.
    garbage.replaceWithText ("not audio at all");
    client.addVoice (garbage);
    waitForCommands (client, 3);
    EXPECT_EQ (client.copySnapshot().message, "Couldn't read that recording: try a WAV, M4A or MP3");
    helper.on ("/api/upload", FakeReply::text ("{}", 413));
    client.addVoice (upper);
    waitForCommands (client, 4);
    EXPECT_EQ (client.copySnapshot().message, "the voice helper said no (413)");
    EXPECT_TRUE (client.copySnapshot().error);
    EXPECT_FALSE (client.copySnapshot().sending);
    // Still the two polls of the voices that were added: a voice that fails isn't followed by one.
    EXPECT_EQ (client.pollsDone(), 2);
}

TEST_F (VoiceCommandsTest, AFetchSavesOnlyWholeAudioAndLeavesNoPartFile)
{
    const std::string riff = "RIFF" + std::string (60, 'a');
    helper.on ("/audio/0123456789ab/vocal_2.wav", FakeReply::text (riff));
    // Padded to 74 bytes, so it is long enough and can only be refused for how it begins.
    helper.on ("/audio/0123456789ab/vocal_3.wav", FakeReply::text ("<html><body>Not here</body></html>" + std::string (40, ' ')));
    auto cut = FakeReply::text (riff);
    // 64 bytes arrive of 1000 announced. They begin like audio, so only the missing rest gives the
    // cut away.
    cut.announceLength = 1000;
    helper.on ("/audio/0123456789ab/vocal_4.wav", cut);
    // The right beginning, but nothing after it. This one is refused for its length.
    helper.on ("/audio/0123456789ab/vocal_5.wav", FakeReply::text ("RIFF"));

    // None of these folders exists yet, so the fetch has to create them.
    const auto folder = tmp.dir.getChildFile ("song/voice/0123456789ab");
    const auto target = folder.getChildFile ("vocal_2.wav");
    Client client (connection);
    client.fetch ("0123456789ab", 2, target);
    waitForCommands (client, 1);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.loadFileAsString().toStdString(), riff);
    // The bytes are collected in a .part file next to the target, so the target never holds half a
    // download. No part file may remain after success.
    EXPECT_FALSE (target.getSiblingFile ("vocal_2.wav.part").exists());
    auto s = client.copySnapshot();
    // The key is the job id, a slash and the version.
    EXPECT_EQ (s.fetched.at ("0123456789ab/2"), target);
    EXPECT_EQ (client.pollsDone(), 1);
    const auto audio = helper.requestsFor ("/audio/0123456789ab/vocal_2.wav");
    ASSERT_EQ (audio.size(), 1u);
    // Unlike the calls under /api, audio is fetched without the token.
    EXPECT_FALSE (audio[0].headers.containsKey ("X-Token"));

    // An older part file is emptied, not appended to.
    target.getSiblingFile ("vocal_2.wav.part").replaceWithText (juce::String::repeatedString ("old", 1000));
    client.fetch ("0123456789ab", 2, target);
    waitForCommands (client, 2);
    // The old part file held 3000 bytes and the new audio has 64, so any leftover would show in
    // this comparison.
    EXPECT_EQ (target.loadFileAsString().toStdString(), riff);

    // Versions 3 and 5 arrive whole but aren't audio. Version 4 is cut short, and for 6 the helper
    // has no answer set up. The first two and the last two get different sentences.
    const struct
    {
        int version;
        juce::String sentence;
    } failures[] = {
        { 3, "The voice helper sent something that isn't audio" },
        { 4, "Couldn't fetch version 4 from the voice helper" },
        { 5, "The voice helper sent something that isn't audio" },
        { 6, "Couldn't fetch version 6 from the voice helper" },
    };
    int done = 2;
    for (auto& f : failures)
    {
        SCOPED_TRACE (f.version);
        const auto file = folder.getChildFile ("vocal_" + juce::String (f.version) + ".wav");
        client.fetch ("0123456789ab", f.version, file);
        waitForCommands (client, ++done);
        s = client.copySnapshot();
        EXPECT_EQ (s.message, f.sentence);
        EXPECT_TRUE (s.error);
        EXPECT_FALSE (file.exists());
        EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".part").exists());
        // Only version 2 is listed. A failed fetch adds nothing and leaves the earlier entry
        // alone.
        EXPECT_EQ (s.fetched.size(), 1u);
    }
    // One for each of the two fetches that worked, and none for the failures.
    EXPECT_EQ (client.pollsDone(), 2);
}

TEST_F (VoiceCommandsTest, StoppingDuringAStalledUploadOrASlowDownloadIsPromptAndClean)
{
    // The helper takes the request but leaves its body unread, so the upload gets stuck in the
    // middle.
    helper.stallBodies ("/api/upload");
    auto big = tmp.dir.getChildFile ("big.wav");
    {
        juce::FileOutputStream out (big);
        out.write ("RIFF", 4);
        // 32 MiB is far more than socket buffers usually hold, so the client can't hand the whole
        // file to the system and be done.
        out.writeRepeatedByte (0, 32 << 20);
    }
    {
        Client client (connection);
        client.addVoice (big);
        ASSERT_TRUE (helper.waitForRequests (1, 10000));
        // Gives the client time to fill the buffers, so that stop() meets a blocked send and not
        // the start of the upload.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto start = Clock::now();
        EXPECT_TRUE (client.stop());
        EXPECT_LT (secondsSince (start), 2.0);
    }

    auto slow = FakeReply::text ("RIFF");
    // 10 MiB in slices of 4096 bytes is 2560 slices, and at 20 ms each that takes about 51 s. A
    // stop that waited for the end would be far over the limit.
    slow.fillTo = 10 << 20;
    slow.bytesPerSlice = 4096;
    slow.sliceMs = 20;
    helper.on ("/audio/0123456789ab/vocal_1.wav", slow);
    const auto target = tmp.dir.getChildFile ("slow/vocal_1.wav");
    {
        Client client (connection);
        client.fetch ("0123456789ab", 1, target);
        const auto part = target.getSiblingFile ("vocal_1.wav.part");
        const auto start = Clock::now();
        // The part file appears once the download is under way, so from here on stop() interrupts
        // a real transfer.
        while (!part.exists() && secondsSince (start) < 10.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_TRUE (part.exists());
        const auto stopStart = Clock::now();
        EXPECT_TRUE (client.stop());
        EXPECT_LT (secondsSince (stopStart), 2.0);
        // Stopping clears the part file away, and the target was never created, so a later look at
        // the folder finds nothing that passes for a finished version.
        EXPECT_FALSE (part.exists());
        EXPECT_FALSE (target.exists());
    }
}
