// The voice cards' "Make voices from a recording...": the worker's files sent through a real voice
// client to the fake helper on 127.0.0.1 in list order, the cards' status before and after, the
// "Made from yours" tab painted, the cards closed while it runs, and a recording nothing reads.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/common/VoiceCards.h"

#include "services/VoiceClient.h"
#include "song/files/LoopAudio.h"
#include "support/FakeHttpServer.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using svtest::FakeReply;
namespace cards = sv::ai::cards;

// Keeps this thread's messages moving until the condition holds or 4000 rounds are used up. The
// condition is asked again for the result, so it should only look and change nothing.
bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 4000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

/** Open cards over a chooser of "Me" and one voice made from it, a real voice client on the fake
    helper, and an app folder of their own. */
class VoiceCardsVariantsTest : public svtest::PageTest
{
protected:
    svtest::NoProxyEnvironment noProxy;
    svtest::FakeHttpServer helper;
    juce::File connection = juce::File::createTempFile ("voice-helper.json");
    // Declared after the helper and the connection file, so it is destroyed before them.
    std::unique_ptr<sv::voice::Client> client;
    juce::ComboBox box;
    std::unique_ptr<sv::ai::VoicePicker> picker;
    juce::File app = juce::File::createTempFile ("sv-voice-variants");
    juce::String oldApp;

    // Order matters: the app folder is switched first, the routes and the connection file are
    // ready before the client is built from that file, and the picker comes last, once the context
    // can pass voices on.
    void SetUp() override
    {
        PageTest::SetUp();
        oldApp = std::getenv ("SV_APP_FOLDER");
        app.createDirectory();
        setenv ("SV_APP_FOLDER", app.getFullPathName().toRawUTF8(), 1);
        // The port is known only when the fake helper is running, so the file is written anew for
        // each test.
        connection.replaceWithText ("{ \"port\": " + juce::String (helper.port()) + ", \"token\": \"Cards-token_7\" }");
        helper.on ("/api/options", FakeReply::text (R"({ "voices": [ "Me" ] })"));
        helper.on ("/api/jobs", FakeReply::text ("[]"));
        // The reply repeats the name from the request, so each of the six uploads gets an answer
        // of its own.
        helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
                   { return FakeReply::json (juce::JSON::parse ("{ \"name\": \"" + r.query ("name") + "\" }")); });
        client = std::make_unique<sv::voice::Client> (connection);
        // Takes the place of the owner that would pass a made voice on to the client.
        context.onMadeVoice = [this] (const juce::File& file) { client->addVoice (file); };
        box.addItem ("Me", 1);
        box.addItem ("Me - Deep", 2);
        picker = std::make_unique<sv::ai::VoicePicker> (context, theme, box, [] {});
        picker->setBounds (0, 0, 1120, 760);
    }

    void TearDown() override
    {
        // First the cards, which hand out files, then the client, which sends them, and only then
        // the folder those files are in.
        picker.reset();
        client->stop();
        connection.deleteFile();
        setenv ("SV_APP_FOLDER", oldApp.toRawUTF8(), 1);
        app.deleteRecursively();
    }

    /** A second of a sung-like C4 in stereo at 44.1 kHz, written outside the voices folder. */
    juce::File recording (const juce::String& name) const
    {
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> audio (2, (int) rate);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            float x = 0.0f;
            // The partials run from 261.63 Hz to 1569.78 Hz, each at 0.3 / h. Their amplitudes sum
            // to 0.735, which leaves headroom in the 16-bit file.
            for (int h = 1; h <= 6; ++h)
                x += 0.3f / (float) h * (float) std::sin (juce::MathConstants<double>::twoPi * 261.63 * h * i / rate);
            audio.setSample (0, i, x);
            audio.setSample (1, i, 0.5f * x);
        }
        // Kept apart from "voices", so a "Me.wav" found there later was put there by the run and
        // not by this helper.
        const auto file = app.getChildFile ("recordings").getChildFile (name);
        EXPECT_TRUE (sv::song::writeWav (file, audio, rate, 16));
        return file;
    }

    // The client has a thread of its own, so no messages are needed. After at most about 20
    // seconds the count must equal n; more is a failure too.
    bool waitForCommands (int n) const
    {
        for (int i = 0; i < 4000 && client->commandsDone() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return client->commandsDone() == n;
    }
};

TEST_F (VoiceCardsVariantsTest, TheSixVoicesGoToTheHelperInOrderAndTheCardsShowThemOnTheirTab)
{
    picker->makeVariants (recording ("Me.wav"));
    // Read before any message is pumped, so this is the status makeVariants sets by itself, before
    // the worker's result can replace it.
    EXPECT_EQ (picker->status, "Making five voices from \"Me\"...");
    ASSERT_TRUE (pumpUntil ([this] { return picker->status.startsWith ("Adding"); })) << picker->status;
    EXPECT_EQ (picker->status, "Adding 6 voices made from \"Me\" (they appear here in a moment)");
    EXPECT_EQ (picker->tab, cards::madeFromYours);
    EXPECT_TRUE ((bool) picker->madeTab.getProperties()["primary"]);
    EXPECT_FALSE ((bool) picker->allTab.getProperties()["primary"]);

    ASSERT_TRUE (waitForCommands (6));
    // Compared by position below, so the order in which the helper received the files counts, not
    // just the set of names.
    const auto uploads = helper.requestsFor ("/api/upload");
    const juce::StringArray names{ "Me.wav", "Me - Deep.wav", "Me - Warm.wav", "Me - Raspy.wav", "Me - Bright.wav", "Me - Airy.wav" };
    ASSERT_EQ ((int) uploads.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (uploads[(size_t) i].query ("kind"), "voice") << names[i];
        EXPECT_EQ (uploads[(size_t) i].query ("name"), names[i]);
        EXPECT_TRUE (app.getChildFile ("voices").getChildFile (names[i]).existsAsFile()) << names[i];
    }

    // Painted on "Made from yours": only the made voice's card, and the status line under the grid.
    const auto drawn = svtest::drawComponent (*picker);
    // Two voices are on offer and "Me" is no made one, so one card is left; the new voices aren't
    // in the chooser yet.
    ASSERT_EQ (picker->cards.size(), 1u);
    EXPECT_EQ (picker->cards[0].second, "Me - Deep");
    const auto* line = drawn.startingWith ("Adding 6 voices made from");
    ASSERT_NE (line, nullptr);
    // The baseline is below the grid's bottom edge, so the status can't be drawn over the cards.
    EXPECT_GT (line->baseline, (float) cards::layout (1120, 760).grid.getBottom());
}

TEST_F (VoiceCardsVariantsTest, ClosingTheCardsDuringTheRunStillMakesAndSendsEveryVoice)
{
    picker->makeVariants (recording ("Later.wav"));
    // From here on nothing may touch the picker: the worker's results have to find their way
    // through the context alone.
    picker.reset();
    ASSERT_TRUE (pumpUntil ([this] { return argsOf ("addVoice").size() == 6; })) << argsOf ("addVoice").joinIntoString (" | ");
    ASSERT_TRUE (waitForCommands (6));
    EXPECT_EQ (helper.requestsFor ("/api/upload").size(), 6u);
    // "Airy" is the last variant in the list, so its file shows that the run went on to the end.
    EXPECT_TRUE (app.getChildFile ("voices").getChildFile ("Later - Airy.wav").existsAsFile());
}

TEST_F (VoiceCardsVariantsTest, ARecordingNothingReadsIsSaidAndNothingIsSent)
{
    // Named like a recording but filled with text, so it passes as a file and fails only when it
    // is decoded.
    const auto garbage = app.getChildFile ("recordings").getChildFile ("memo.m4a");
    ASSERT_TRUE (garbage.getParentDirectory().createDirectory());
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    picker->makeVariants (garbage);
    ASSERT_TRUE (pumpUntil ([this] { return !picker->status.startsWith ("Making"); }));
    EXPECT_EQ (picker->status, "Couldn't read that recording: try a WAV, M4A or MP3");
    // A failed run leaves the tab as it was; only a successful one moves to "Made from yours".
    EXPECT_EQ (picker->tab, cards::allVoices);
    EXPECT_TRUE (argsOf ("addVoice").isEmpty());
    // The voices folder must not be made until there is something to put in it.
    EXPECT_FALSE (app.getChildFile ("voices").exists());
}
} // namespace
