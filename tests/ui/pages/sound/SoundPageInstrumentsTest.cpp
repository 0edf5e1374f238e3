// The sound page's instruments on a fake context: which sounds the menus and dialogs ask the context
// to load, when a capture is judged on the page and when it goes on to be chopped, and that a result
// arriving after the page has gone touches nothing.

#include "ui/pages/PageFixture.h"

#include "ui/EditorControls.h"
#include "ui/pages/sound/SoundPage.h"

#include <memory>

namespace
{
using sv::ui::SoundKind;

class SoundPageTest : public svtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        context.follow = nullptr;
        context.processorControls = &controls;
        context.capture.rate = 48000.0;
        page = std::make_unique<sv::ui::sound::SoundPage> (context, theme, sv::ui::sound::SoundHooks{ [] { return 0; }, [] (int) {} });
        page->soundClock = [this] { return clock; };
    }

    sv::song::LibraryEntry oneShot (const juce::String& path, const juce::String& pack)
    {
        sv::song::LibraryEntry e;
        e.path = path;
        e.pack = pack;
        e.kind = sv::song::SampleKind::melodicShot;
        return e;
    }

    /** A stopped capture of count samples at a level of peak, as the recorder holds it. */
    void recorded (int count, float peak)
    {
        context.recorded = std::make_shared<juce::AudioBuffer<float>> (2, count + 100);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (context.recorded->getWritePointer (c), peak, count + 100);
        context.capture = { true, count, 48000.0 };
    }

    EditorControls controls{ p };
    std::unique_ptr<sv::ui::sound::SoundPage> page;
    juce::uint32 clock = 5000;
};

TEST_F (SoundPageTest, TheOneShotMenuListsOnlyPacksSwitchedOnAndAChoiceLoadsOrSwitchesTheSamplerOff)
{
    context.library.entries = { oneShot ("/home/me/Samples/Keys/Bell.wav", "Keys"), oneShot ("/home/me/Splice/Pads/Air.wav", "Pads") };
    auto model = page->currentOneShotMenu();
    EXPECT_TRUE (model.packs.empty());
    EXPECT_FALSE (model.offItem);

    context.packsSwitchedOn = { { 2, "Keys" } };
    context.playing.samplerOn = true;
    model = page->currentOneShotMenu();
    ASSERT_EQ (model.packs.size(), 1u);
    EXPECT_EQ (model.packs[0].title, "Keys   (1)");
    EXPECT_TRUE (model.offItem);

    page->oneShotChosen (2, model.paths);
    EXPECT_EQ (context.calls.last ("loadSound"), juce::String ((int) SoundKind::samplerInstrument) + ", Bell.wav, -1");
    EXPECT_EQ (page->samplerTicket->load(), 1u);

    // "Off" moves the ticket on, so the one-shot still on its way can't switch the sampler back on.
    page->oneShotChosen (sv::ui::oneShotOffId, model.paths);
    EXPECT_EQ (context.calls.count ("samplerOff"), 1);
    EXPECT_EQ (page->samplerTicket->load(), 2u);

    // A path written on another system is no file here; a dismissed menu or a stray id asks nothing.
    page->oneShotChosen (2, { "", "", "Keys\\Bell.wav" });
    EXPECT_EQ (context.calls.last ("loadSound"), juce::String ((int) SoundKind::samplerInstrument) + ", , -1");
    for (int result : { 0, -1, 99 })
        page->oneShotChosen (result, model.paths);
    EXPECT_EQ (context.calls.count ("loadSound"), 2);
    EXPECT_EQ (context.calls.count ("samplerOff"), 1);
}

TEST_F (SoundPageTest, ChosenFilesLoadAsYourSampleOrAsChopsInTheOpenSongsKeyAndFoldersLoadNothing)
{
    const auto folder = svtest::pluginTestFolder().getChildFile ("sound page files");
    const auto file = folder.getChildFile ("hum.wav");
    folder.createDirectory();
    file.replaceWithText ("not read here");

    page->sampleChosen (folder);
    page->vocalFileChosen (folder.getChildFile ("missing.wav"));
    EXPECT_EQ (context.calls.count ("loadSound"), 0);

    page->sampleChosen (file);
    EXPECT_EQ (context.calls.last ("loadSound"), juce::String ((int) SoundKind::userSample) + ", hum.wav, -1");
    EXPECT_EQ (page->sampleTicket->load(), 1u);
    EXPECT_EQ (page->samplerTicket->load(), 0u); // the sample and the sampler load apart

    page->vocalFileChosen (file); // no song: chopped as it is
    EXPECT_EQ (context.calls.last ("loadSound"), juce::String ((int) SoundKind::vocalChops) + ", hum.wav, -1");
    context.shownStatus.songOpen = true;
    context.shownStatus.song.key = 9;
    page->vocalFileChosen (file);
    EXPECT_EQ (context.calls.last ("loadSound"), juce::String ((int) SoundKind::vocalChops) + ", hum.wav, 9");

    // The load ends after the page has gone: nothing is touched.
    auto done = context.loadDone;
    page.reset();
    done ({ SoundKind::vocalChops, true, 4 });
}

TEST_F (SoundPageTest, RecordNowStartsAnEmptyCaptureAndOnlyThatCaptureEndsWhenItsBufferFills)
{
    page->showSoundNote ("an old sentence");
    page->chopMenuChosen (0); // dismissed
    EXPECT_EQ (context.calls.count ("startVoiceCapture"), 0);

    // Another page's capture that stops itself is not this button's.
    page->checkVocalCapture();
    EXPECT_EQ (context.calls.count ("stopVoiceCapture"), 0);

    page->chopMenuChosen (1);
    EXPECT_EQ (context.calls.count ("startVoiceCapture"), 1);
    EXPECT_TRUE (page->vocalCaptureStarted);
    EXPECT_TRUE (page->soundNote.isEmpty());

    page->checkVocalCapture(); // still running
    EXPECT_EQ (context.calls.count ("stopVoiceCapture"), 0);
    recorded (96000, 0.4f);
    context.capture.on = false; // the audio side stopped it: full
    page->checkVocalCapture();
    EXPECT_FALSE (page->vocalCaptureStarted);
    EXPECT_EQ (context.calls.last ("chopVoiceTake"), "96000, 48000, 96000");
    page->checkVocalCapture(); // once only
    EXPECT_EQ (context.calls.count ("chopVoiceTake"), 1);
}

TEST_F (SoundPageTest, AShortOrEmptyCaptureIsToldOnThePageAndALongOneIsChoppedAndToldWhenDone)
{
    const struct
    {
        juce::AudioProcessor::WrapperType kind;
        int count;
        bool held; // the recorder holds audio
        juce::String sentence;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, 14399, true, "too short: record at least a second" },
        { juce::AudioProcessor::wrapperType_Standalone, 48000, false,
          "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input" },
        { juce::AudioProcessor::wrapperType_VST3, 48000, false,
          "no sound came in: set Brakkensol's sidechain (audio from) to your mic's track" },
    };
    for (const auto& c : cases)
    {
        context.calls.clear();
        context.wrapper = c.kind;
        recorded (c.count, 0.5f);
        if (!c.held)
            context.recorded = nullptr;
        page->chopVocalButton.setButtonText ("0:01 stop");
        page->chopMyVocal(); // the click while it runs ends it
        EXPECT_EQ (context.calls.count ("stopVoiceCapture"), 1) << c.count;
        EXPECT_EQ (page->chopVocalButton.getButtonText(), "Chop my vocal");
        EXPECT_EQ (page->soundNote, c.sentence);
        EXPECT_EQ (page->soundNoteUntil, clock + 8000);
        EXPECT_EQ (context.calls.count ("chopVoiceTake"), 0);
    }

    page->soundNote.clear();
    recorded (48000, 0.5f);
    page->chopMyVocal();
    EXPECT_EQ (context.calls.last ("copyVoiceTake"), "48000");
    EXPECT_EQ (context.calls.last ("chopVoiceTake"), "48000, 48000, 48000");
    EXPECT_EQ (page->samplerTicket->load(), 1u); // a newer choice supersedes the chops
    EXPECT_TRUE (page->soundNote.isEmpty());     // told only when they are made
    context.chopTold ("5 chops from your recording (saved in Music > Brakkensol > Recordings)");
    EXPECT_TRUE (page->shownSoundNote().startsWith ("5 chops"));

    recorded (48000, 0.5f);
    page->chopMyVocal();
    auto told = context.chopTold;
    page.reset();
    told ("too late for the page"); // nothing is touched
}
} // namespace
