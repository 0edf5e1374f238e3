// The voice page's guide takes and its create request on the pages' harness: a recording ended with
// the capture filled as the audio thread fills it, dropped files, and Create sent through a real
// voice client to the fake helper on 127.0.0.1.

#include "ui/pages/PageFixture.h"

#include "ui/pages/voice/VoiceCreateRules.h"
#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/voice/VoiceTakeRules.h"

#include "base/AudioIn.h"
#include "services/VoiceClient.h"
#include "song/files/LoopAudio.h"
#include "support/FakeHttpServer.h"
#include "ui/pages/HelperClientSide.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using svtest::FakeReply;

// A take is written on a worker and reported through a message, so the wait pumps messages. The
// condition is evaluated again after the last round, and its value tells success from a timeout.
bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

juce::AudioBuffer<float> tone (int channels, int samples, float level)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, level * std::sin ((float) i * 0.05f));
    return b;
}

// Stands in for the audio side: the tests fill context.recorded and context.capture, move the
// playhead and call the page's timer by hand, then wait for the take to be written. The Create
// tests build on it for their guide.
class VoiceTakesTest : public svtest::PageTest
{
protected:
    VoicePage page{ context, theme };
    juce::File scratch = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("voice-takes-scratch");

    void SetUp() override
    {
        PageTest::SetUp();
        // Cleared here as well as in TearDown(), because a run that broke off leaves its files
        // behind.
        scratch.deleteRecursively();
        scratch.createDirectory();
        context.folderOf = [this] { return p.song.songFolder(); };
        // record() turns seconds into samples at this same rate; the two have to agree for the
        // count-in to be cut at the right place.
        context.capture.rate = 48000.0;
        page.setBounds (0, 0, 1120, 760);
    }
    void TearDown() override { scratch.deleteRecursively(); }

    void open (const char* name)
    {
        openSong (name);
        page.refresh (tick());
        // The tests dereference selectedSection() without a check of their own. The voice folder
        // is cleared so that takes of an earlier run don't upset the file counts and names.
        ASSERT_NE (page.selectedSection(), nullptr);
        page.songFolder.getChildFile ("voice").deleteRecursively();
    }

    juce::File takes() const { return page.songFolder.getChildFile ("voice").getChildFile ("takes"); }

    // Takes the count from before the action and waits for it to grow. Refused takes are counted
    // too, so this also ends when only a note comes out of it.
    bool waitForTake (int before)
    {
        return pumpUntil ([&] { return page.calls.count ("takeWritten") > before; });
    }

    /** Records the chosen stretch: the capture filled with samples of level, then the playhead past the end. */
    void record (float level, double seconds)
    {
        // recordTake() comes first, since it sets recordUntil, which the playhead is moved to
        // below. The given seconds cover the count-in as well as the section, because the capture
        // starts a bar early.
        page.recordTake();
        ASSERT_TRUE (page.recording);
        const int samples = (int) (seconds * 48000.0);
        context.recorded = std::make_shared<juce::AudioBuffer<float>> (tone (1, samples, level));
        context.capture.length = samples;
        // recordUntil is in seconds and the playhead in samples at 48 kHz.
        context.playhead.position = page.recordUntil * 48000.0;
        // Read before the timer runs, so the write it starts can't already be part of the count.
        const int before = page.calls.count ("takeWritten");
        page.timerCallback();
        EXPECT_FALSE (page.recording);
        ASSERT_TRUE (waitForTake (before));
    }
};

TEST_F (VoiceTakesTest, ARecordingPlaysFromABarBeforeAndKeepsTheSectionOnly)
{
    open ("voice-record");
    // A copy, so the expected values stay put while the page refreshes and writes its takes.
    const auto section = *page.selectedSection();
    page.recordTake();
    // Worked out here independently of the page: one bar of 240 / bpm seconds before the section,
    // no tempo under 40, and not before the song's start.
    const double from = std::max (0.0, section.start - 240.0 / std::max (page.bpm, 40.0));
    EXPECT_EQ (context.calls.count ("startVoiceCapture"), 1);
    EXPECT_EQ (context.calls.count ("stopPreviews"), 1) << "what was heard stops";
    EXPECT_EQ (context.playhead.position, from * 48000.0);
    EXPECT_EQ (page.recordButton.getButtonText(), "Stop");
    EXPECT_FALSE (page.hearButton.isVisible());

    // The song plays on: the recording goes on until the stretch's end.
    context.playhead.position = (page.recordUntil - 0.1) * 48000.0;
    page.timerCallback();
    EXPECT_TRUE (page.recording);

    // Both flags have to be cleared by hand, as recordTake() refuses to start while a capture is
    // running.
    page.recording = false; // start over through the helper above
    context.capture.on = false;
    // The length is count-in plus section plus half a second past the end. The frame count checked
    // below shows that only the section is left of it.
    record (0.4f, page.recordUntil - from + 0.5);
    EXPECT_EQ (context.calls.count ("stopVoiceCapture"), 1);
    EXPECT_EQ (page.takeNote, "Your take: " + juce::String (juce::roundToInt (section.length)) + " s over " + section.name);
    ASSERT_TRUE (page.takePath.existsAsFile());
    EXPECT_EQ (page.takePath.getParentDirectory(), takes());
    EXPECT_TRUE (page.takePath.getFileName().startsWith ("take 20"));
    EXPECT_TRUE (page.haveTake());
    EXPECT_TRUE (page.hearButton.isVisible());
    EXPECT_EQ (page.recordButton.getButtonText(), "Record my take");

    const auto info = sv::audioin::info (page.takePath);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.bitsPerSample, 24);
    EXPECT_EQ (info.frames, juce::roundToInt (section.length * 48000.0));

    // A second take in the same second keeps the first.
    const auto first = page.takePath;
    // Names carry the time to the second, so two quick takes would share one; the second must then
    // get another name. If the clock has moved on in between, the names differ anyway, and two
    // files are expected either way.
    record (0.4f, page.recordUntil - from + 0.5);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (page.takePath.existsAsFile());
    EXPECT_EQ (takes().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2);
}

TEST_F (VoiceTakesTest, AFailedRecordingKeepsTheEarlierTake)
{
    open ("voice-record-fail");
    record (0.4f, 30.0);
    const auto kept = page.takePath;
    ASSERT_TRUE (kept.existsAsFile());

    // Stopped by the song before a second of the stretch went by.
    page.recordTake();
    // The count-in plus half a second: after the cut only 0.5 s of the section is left, under the
    // one second a take needs.
    const int samples = (int) ((page.selectedSection()->start - page.recordFrom + 0.5) * 48000.0);
    context.recorded = std::make_shared<juce::AudioBuffer<float>> (tone (1, samples, 0.4f));
    context.capture.length = samples;
    // This time the stopped song ends the recording, not the playhead reaching recordUntil.
    context.playhead.playing = false;
    const int before = page.calls.count ("takeWritten");
    page.timerCallback();
    ASSERT_TRUE (waitForTake (before));
    EXPECT_EQ (page.takeNote, "too short: keep going to the end of the section");
    EXPECT_EQ (page.takePath, kept);

    context.playhead.playing = true;
    // Long enough, but its peak lies just under the 0.003 that counts as sound. The note changes
    // and the earlier take stays in use.
    record (0.0029f, 30.0);
    EXPECT_EQ (page.takeNote, "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input");
    EXPECT_EQ (page.takePath, kept);
}

TEST_F (VoiceTakesTest, NoRecordingWithoutAnInputOrWhileAnotherCaptureRuns)
{
    open ("voice-record-none");
    context.audioInput = false;
    page.refreshButtons();
    EXPECT_FALSE (page.recordButton.isEnabled());
    EXPECT_EQ (page.recordButton.getButtonText(), "Record (in the app)");
    // Called past the disabled button, so the refusal must come from recordTake() itself.
    page.recordTake();
    EXPECT_FALSE (page.recording);

    context.audioInput = true;
    // The capture is shared by the pages, so starting here would take it away from the one already
    // running.
    context.capture.on = true; // the sound page's "Chop my vocal"
    page.recordTake();
    EXPECT_FALSE (page.recording);
    EXPECT_EQ (context.calls.count ("startVoiceCapture"), 0);
}

TEST_F (VoiceTakesTest, ADroppedFileBecomesTheTakeOrSaysWhyNot)
{
    open ("voice-drop");
    const auto section = *page.selectedSection();
    // Set to the other mode first, so that the drop's switch to 1 can be seen.
    page.mode = 0;
    const auto bounce = scratch.getChildFile ("whole song.wav");
    // The file ends exactly where the section does, so it reaches far enough to count as the full
    // song and is cut at the section's start.
    ASSERT_TRUE (sv::song::writeWav (bounce, tone (1, (int) ((section.start + section.length) * 44100.0), 0.3f), 44100.0));
    // The extension passes for audio while the content doesn't, which separates the check on the
    // name from the reading of the file.
    const auto notAudio = scratch.getChildFile ("notes.WAV");
    notAudio.replaceWithText ("not a recording");

    // One usable name among the dragged files is enough, and the content isn't looked at yet: the
    // unreadable notes.WAV counts.
    EXPECT_TRUE (page.isInterestedInFileDrag ({ scratch.getChildFile ("a.txt").getFullPathName(), notAudio.getFullPathName() }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({ scratch.getChildFile ("a.txt").getFullPathName() }));

    int before = page.calls.count ("takeWritten");
    page.filesDropped ({ bounce.getFullPathName(), notAudio.getFullPathName() }, 0, 0);
    ASSERT_TRUE (waitForTake (before));
    EXPECT_EQ (page.takeNote,
               "Your take: " + juce::String (juce::roundToInt (section.length)) + " s over " + section.name + " (cut from the full song)");
    EXPECT_EQ (page.takePath, takes().getChildFile ("whole song (" + sv::ui::voicepage::takeNameLabel (section.name) + ").wav"));
    EXPECT_EQ (page.mode, 1) << "a take means I sing it";
    // The take keeps the rate of its file; it isn't brought to the 48 kHz of the recordings.
    EXPECT_EQ (sv::audioin::info (page.takePath).sampleRate, 44100.0);
    const auto kept = page.takePath;

    before = page.calls.count ("takeWritten");
    // The text file is passed over by its name, so notes.WAV is the first audio file and fails
    // only when it is read.
    page.filesDropped ({ scratch.getChildFile ("a.txt").getFullPathName(), notAudio.getFullPathName() }, 0, 0);
    ASSERT_TRUE (waitForTake (before));
    EXPECT_EQ (page.takeNote, "That file can't be read: use a WAV, AIFF, MP3 or M4A");
    EXPECT_EQ (page.takePath, kept);

    // A take whose copy would be itself is read whole before the copy replaces it.
    const auto self =
        takes().getChildFile (juce::String::repeatedString ("a", 40) + " (" + sv::ui::voicepage::takeNameLabel (section.name) + ").wav");
    const int frames = (int) (section.length * 44100.0);
    ASSERT_TRUE (sv::song::writeWav (self, tone (2, frames, 0.3f), 44100.0));
    before = page.calls.count ("takeWritten");
    page.useTakeFile (self);
    ASSERT_TRUE (waitForTake (before));
    EXPECT_EQ (page.takePath, self);
    EXPECT_EQ (sv::audioin::info (self).frames, frames);
    const auto back = sv::audioin::read (self, sv::audioin::Layout::stereo, 600.0);
    // The tone went in at a peak of about 0.3 and comes back at 0.89, so the file was really
    // rewritten and not just left in place.
    EXPECT_NEAR (back.buffer.getMagnitude (0, 0, frames), 0.89f, 1e-3f) << "levelled, not lost";
}

TEST_F (VoiceTakesTest, StopComesWithARunningJobAndCreateMakesRoomForIt)
{
    open ("voice-stop");
    page.refreshButtons();
    EXPECT_EQ (page.createHint, "The voice helper needs a Mac with Apple Silicon (M1 or later).") << "not connected, on Linux";

    sv::voice::Snapshot s;
    s.connected = true;
    s.voices = { "Ada" };
    s.jobs.push_back ({});
    s.jobs.back().id = "00aa11bb22cc";
    s.jobs.back().state = "running";
    s.counter = 1;
    // Measured while Stop is hidden, to compare with the narrower button during the job and the
    // restored one after it.
    const int wide = page.createButton.getWidth();
    page.setSnapshot (s);
    EXPECT_TRUE (page.stopButton.isVisible());
    EXPECT_LT (page.createButton.getWidth(), wide) << "laid out again around Stop";
    EXPECT_EQ (page.createHint, "");
    // A running job blocks Create without a hint, as Stop beside it already shows why.
    EXPECT_FALSE (page.createButton.isEnabled());

    s.jobs.back().state = "done";
    s.counter = 2;
    page.setSnapshot (s);
    EXPECT_FALSE (page.stopButton.isVisible());
    EXPECT_EQ (page.createButton.getWidth(), wide);
    // Once the job is done the hint goes on to the next thing missing, which is a take.
    EXPECT_EQ (page.createHint, "Record your take in the app, or drop / pick a recording of you over this section");
}

//==================================================================================================
// Create, through a real client to the fake helper.

class VoiceCreateTest : public VoiceTakesTest, protected svtest::HelperClientSide
{
protected:
    // What the section renderer hands out. A test has to write it itself before creating, since
    // SetUp() only sets the path.
    juce::File sectionWav;

    void SetUp() override
    {
        VoiceTakesTest::SetUp();
        // The replies are set before connectClient(), as the client may ask for them as soon as it
        // is connected.
        helper.on ("/api/options", FakeReply::text (R"({ "voices": [ "Ada" ] })"));
        helper.on ("/api/jobs", FakeReply::text ("[]"));
        // The reply joins the kind and the name sent, so an upload of "x.wav" as guide is stored
        // as "guide-x.wav". That lets the test see that the create request uses the helper's name
        // and not the local one.
        helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
                   { return FakeReply::json (juce::JSON::parse ("{ \"name\": \"" + r.query ("kind") + "-" + r.query ("name") + "\" }")); });
        helper.on ("/api/create", FakeReply::text (R"({ "id": "00aa11bb22cc" })"));
        connectClient ("Page-token_42");
        // Passes the page's request on to the real client, as the context would; the client then
        // does the uploads and the create on its own thread.
        context.onCreate = [this] (sv::voice::Client::Request r) { client->create (std::move (r)); };
        sectionWav = scratch.getChildFile ("section.wav");
        context.sectionFile = [this] (int, int) { return sectionWav; };
    }
    void TearDown() override
    {
        // The client goes first, so that it no longer works with files in the scratch folder when
        // that is deleted.
        stopClient();
        VoiceTakesTest::TearDown();
    }

    // Hands the page a connected snapshot with one voice directly, so the test needn't wait for
    // the client to ask the helper.
    void helperAnswers()
    {
        sv::voice::Snapshot s;
        s.connected = true;
        s.voices = { "Ada" };
        s.counter = 1;
        page.setSnapshot (s);
    }

    // Sleeps without pumping messages, so a create has to get through without the message thread.
    // The wait allows at least 30 s, and the final == also fails when more commands ran than
    // expected.
    bool waitForCommands (int n)
    {
        for (int i = 0; i < 6000 && client->commandsDone() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return client->commandsDone() == n;
    }
};

TEST_F (VoiceCreateTest, CreateSendsTheSectionAndTheTakeAndTheJobCarriesThePagesTag)
{
    open ("voice-create");
    ASSERT_TRUE (sv::song::writeWav (sectionWav, tone (2, 48000, 0.3f), 48000.0));
    record (0.4f, 30.0);
    helperAnswers();
    EXPECT_FALSE (page.createButton.isEnabled()) << page.createHint;
    EXPECT_EQ (page.createHint, "Switch on \"this is my voice, or I have the singer's permission\" to create");
    // Set without a notification, so the page doesn't hear of it and refreshButtons() has to be
    // called.
    page.consentToggle.setToggleState (true, juce::dontSendNotification);
    page.refreshButtons();
    ASSERT_TRUE (page.createButton.isEnabled()) << page.createHint;
    EXPECT_TRUE (page.createButton.getButtonText().startsWith ("Create from my take"));

    const auto section = *page.selectedSection();
    page.createButton.onClick();
    // Checked before the client is waited for: the button is locked by the press itself, not by
    // the helper's answer.
    EXPECT_FALSE (page.createButton.isEnabled()) << "one press, one job";
    EXPECT_EQ (argsOf ("voiceSectionRenderer"), juce::StringArray ({ juce::String (section.index) + ", " + juce::String (section.count) }));
    ASSERT_TRUE (waitForCommands (1));

    // The order counts: the song's section goes up first as "track", then the take as "guide", and
    // only then is the job created.
    const auto uploads = helper.requestsFor ("/api/upload");
    ASSERT_EQ (uploads.size(), 2u);
    EXPECT_EQ (uploads[0].query ("kind"), "track");
    EXPECT_EQ (uploads[1].query ("kind"), "guide");
    EXPECT_EQ (uploads[1].query ("name"), page.takePath.getFileName());
    const auto creates = helper.requestsFor ("/api/create");
    ASSERT_EQ (creates.size(), 1u);
    const auto body = juce::JSON::parse (creates[0].bodyText());
    EXPECT_EQ (body["voice"].toString(), "Ada");
    EXPECT_EQ (body["guide"].toString(), "guide-" + page.takePath.getFileName());
    EXPECT_EQ ((int) body["takes"], 1);
    EXPECT_TRUE ((bool) body["consent"]);
    EXPECT_EQ (body["style"].toString(), "lead vocals, clear lyrics");
    EXPECT_FALSE (creates[0].bodyText().contains (sv::ui::voicepage::createTag (section))) << "the tag stays here";

    const auto s = client->copySnapshot();
    EXPECT_EQ (s.message, "Started");
    // The tag is kept on the client's side under the id the helper answered with, which links the
    // job to its section without sending the tag.
    EXPECT_EQ (s.tags.at ("00aa11bb22cc"), sv::ui::voicepage::createTag (section));
    // The client's thread writes this map too, so it is read under the client's lock;
    // copySnapshot() above needs none here.
    const std::lock_guard<std::mutex> guard (client->lock);
    EXPECT_EQ (client->jobVoices.at ("00aa11bb22cc"), "Ada");
}

TEST_F (VoiceCreateTest, ASectionThatRendersNothingStartsNoJob)
{
    open ("voice-create-none");
    context.sectionFile = [] (int, int) { return juce::File(); };
    // Called directly, as the button would be disabled without a take and consent. The command
    // still counts as done although it ends without a job.
    page.startCreate();
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (client->copySnapshot().message, "Couldn't record the song section");
    EXPECT_TRUE (helper.requestsFor ("/api/create").empty());
}

TEST_F (VoiceCreateTest, WriteMelodySendsTheWrittenMelodies)
{
    open ("voice-create-melody");
    ASSERT_TRUE (sv::song::writeWav (sectionWav, tone (2, 48000, 0.3f), 48000.0));
    // The melodies are written from a copy of the open song, which this test has to provide in
    // place of the context.
    context.songCopy = [this]
    {
        sv::ui::PageContext::VoiceSong copy;
        copy.open = true;
        copy.song = p.song.openSongCopy();
        return copy;
    };
    // In this mode no take is needed. Two versions are asked for, so two melodies go out and the
    // body has no guide.
    page.mode = 0;
    page.versionCount = 2;
    page.wordsBox.setText ("[Chorus]\nhold me close tonight\n", juce::dontSendNotification);
    page.startCreate();
    ASSERT_TRUE (waitForCommands (1));
    const auto creates = helper.requestsFor ("/api/create");
    ASSERT_EQ (creates.size(), 1u);
    const auto body = juce::JSON::parse (creates[0].bodyText());
    EXPECT_EQ (body["melodies"].size(), 2);
    EXPECT_FALSE (body.hasProperty ("guide"));
    EXPECT_FALSE ((bool) body["clean"]);

    // Only tags: no melody, and the client says so.
    page.wordsBox.setText ("[Verse]\n[Chorus]", juce::dontSendNotification);
    page.startCreate();
    ASSERT_TRUE (waitForCommands (2));
    EXPECT_EQ (client->copySnapshot().message, "Couldn't write a melody for these words");
    // The count is still the one from the first create: the second command ended before anything
    // was sent to that address.
    EXPECT_EQ (helper.requestsFor ("/api/create").size(), 1u);
}
} // namespace
