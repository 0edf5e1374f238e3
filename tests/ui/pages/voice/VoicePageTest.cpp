// The voice page on the pages' harness: its controls, the chooser filled from the voice client's
// snapshot, the stretches of the open song, the helper's jobs kept in the song folder and their
// versions fetched there, Stop, and the guide take heard with the song.

#include "ui/pages/PageFixture.h"

#include "ui/pages/voice/VoicePage.h"

#include "base/SafeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
using svtest::PageTest;

// A connected helper with voices and nothing else. The tests raise the counter from one snapshot
// to the next, so the page's copy can be told from an older one.
sv::voice::Snapshot snapshotOf (const juce::StringArray& voices, int counter)
{
    sv::voice::Snapshot s;
    s.connected = true;
    s.voices = voices;
    s.counter = counter;
    return s;
}

// Shows ids next to the texts, so a wrong numbering is caught as well as a wrong order.
juce::String itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items.joinIntoString (",");
}

// Follows one page through a series of snapshots, so each step starts from the choice the last one
// left. The order of preference is the current choice, then the saved voice, then the first voice.
TEST_F (PageTest, TheVoiceChooserFollowsTheSnapshotsVoices)
{
    VoicePage page (context, theme);
    page.setBounds (0, 0, 900, 600);
    int changes = 0;
    page.voiceBox.onChange = [&] { ++changes; };
    context.setSetting ("voice", "Zed");

    // Names ending in ".prompt" are left out whatever their case, and the ids count what remains,
    // so "Me - Deep" is 3 and not 4.
    page.setSnapshot (snapshotOf ({ "Veskar_Sing", "Me", "x.PROMPT", "Me - Deep", "y.prompt" }, 1));
    EXPECT_EQ (itemsOf (page.voiceBox), "Veskar_Sing=1,Me=2,Me - Deep=3") << "prompt files are not voices";
    EXPECT_EQ (page.voiceBox.getText(), "Veskar_Sing") << "neither a choice nor the saved voice: the first";
    EXPECT_EQ (page.snapshot.counter, 1);

    // Job progress alone: the same voices leave the chooser alone, even against the saved voice.
    page.voiceBox.setText ("Me", juce::dontSendNotification);
    // Points the saved voice elsewhere, so a needless rebuild that looked at it would show. The
    // next snapshot also lacks "y.prompt": it is the filtered voices that have to stay the same,
    // not the raw list.
    context.setSetting ("voice", "Me - Deep");
    const int laidOut = page.calls.count ("resized");
    page.setSnapshot (snapshotOf ({ "Veskar_Sing", "Me", "x.PROMPT", "Me - Deep" }, 2));
    EXPECT_EQ (page.voiceBox.getText(), "Me");
    EXPECT_EQ (page.snapshot.counter, 2) << "the copy is kept every time";
    EXPECT_EQ (page.calls.count ("resized"), laidOut + 1) << "and the page laid out again";

    // Reordered: rebuilt, the choice kept.
    page.setSnapshot (snapshotOf ({ "Me - Deep", "Me", "Veskar_Sing" }, 3));
    EXPECT_EQ (itemsOf (page.voiceBox), "Me - Deep=1,Me=2,Veskar_Sing=3");
    EXPECT_EQ (page.voiceBox.getText(), "Me");

    // The choice gone: the saved voice while it is offered, else the first, else nothing.
    page.setSnapshot (snapshotOf ({ "Ann", "Me - Deep" }, 4));
    EXPECT_EQ (page.voiceBox.getText(), "Me - Deep");
    context.setSetting ("voice", "Gone");
    page.setSnapshot (snapshotOf ({ "Bo", "Cy" }, 5));
    EXPECT_EQ (page.voiceBox.getText(), "Bo");
    page.setSnapshot (snapshotOf ({}, 6));
    EXPECT_EQ (page.voiceBox.getText(), "");
    EXPECT_EQ (page.voiceBox.getNumItems(), 0);
    // The handler stores the choice as the "voice" setting, so running it while filling would
    // overwrite the user's saved voice with a fallback.
    EXPECT_EQ (changes, 0) << "filling the chooser never runs its change handler";
}

// Runs the message loop in steps of 5 ms, up to 400 times, about 2 s, so results from background
// work can arrive. done is asked once more at the end, so it has to be repeatable and without side
// effects.
bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

class VoicePageTest : public PageTest
{
protected:
    // Built with the fixture and so before SetUp; context and theme belong to the base class and
    // exist by then.
    VoicePage page{ context, theme };

    void SetUp() override
    {
        PageTest::SetUp();
        // Asks for the folder at the time of the call, so a song opened later in a test is picked
        // up.
        context.folderOf = [this] { return p.song.songFolder(); };
        // The size used in the layout test, so its numbers apply to the page as well.
        page.setBounds (0, 0, 1120, 760);
    }

    // One tick of the page, which takes in both the song and whatever snapshot context.helper
    // holds.
    void refresh() { page.refresh (tick()); }

    /** A snapshot of one job with finished versions, tagged as this page tags, and another page's tag. */
    void helperHasJob (const juce::String& id, std::vector<int> versions, int counter)
    {
        // Replaces the whole snapshot in context, and the page sees it at the next refresh. An
        // empty list of versions gives a job with nothing to fetch.
        sv::voice::Job job;
        job.id = id;
        job.state = "done";
        for (const int n : versions)
            job.results.push_back ({ n, "/audio/" + id + "/vocal_" + juce::String (n) + ".wav" });
        context.helper = snapshotOf ({ "Me" }, counter);
        context.helper.jobs = { job };
        context.helper.tags = { { id, "8.000|CHORUS" }, { "ffffffffffff", "draw|verse 1" } };
    }
};

TEST_F (VoicePageTest, TheControlsStartAsTheUserExpects)
{
    EXPECT_TRUE (page.wordsBox.isMultiLine());
    EXPECT_EQ (page.wordsBox.getTextToShowWhenEmpty(),
               "[Chorus]\nOne line per phrase.\nStart each part with a tag like [Verse] or [Chorus].");
    // Four tag chips and nine style chips are also what the layout test is given.
    EXPECT_EQ (page.tagChips.size(), 4);
    EXPECT_EQ (page.styleChips.size(), 9);
    EXPECT_TRUE (page.noiseToggle.getToggleState());
    EXPECT_FALSE (page.consentToggle.getToggleState());
    EXPECT_FALSE (page.stopButton.isVisible());
    EXPECT_FALSE (page.who.isVisible());
    EXPECT_TRUE ((bool) page.createButton.getProperties()["primary"]);
    EXPECT_EQ (page.tuningKnob.getTextFromValue (page.tuningKnob.getValue()), "95%");
    EXPECT_EQ (page.runsKnob.getTextFromValue (page.runsKnob.getValue()), "3");
    EXPECT_EQ (page.runsKnob.getInterval(), 1.0);
    EXPECT_EQ (page.tuningKnob.getTextFromValue (1.0), "100%");
    EXPECT_EQ ((int) page.tuningKnob.getProperties()["size"], 52);
    EXPECT_FALSE (page.createButton.getWantsKeyboardFocus());
    EXPECT_FALSE (page.voiceBox.isVisible()) << "the chip stands in for the chooser and add";
    EXPECT_EQ (page.voiceChip.getBounds(), juce::Rectangle<int> (835, 36, 267, 44));
    EXPECT_EQ (page.wordsBox.getBounds(), juce::Rectangle<int> (18, 40, 490, 448));
    EXPECT_EQ (page.createButton.getWidth(), 454);
}

TEST_F (VoicePageTest, ChipsWriteTheWordsAndTheStyle)
{
    // triggerClick delivers the click through the message queue, so the loop has to be pumped
    // before the text is looked at. The chorus chip goes first and leaves a line end, so the verse
    // tag follows without a blank line.
    page.tagChips[1]->triggerClick();
    page.tagChips[0]->triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_EQ (page.wordsBox.getText(), "[Chorus]\n[Verse]\n");

    // The marks on the chips follow the text box, so typing a style by hand marks them like a
    // press does.
    page.styleBox.setText ("R&B, soulful,", juce::sendNotification);
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_TRUE ((bool) page.styleChips[0]->getProperties()["primary"]) << "R&B marked";
    EXPECT_TRUE ((bool) page.styleChips[1]->getProperties()["primary"]);
    // Pressing a marked chip takes its item out, and the trailing comma typed above goes with it.
    page.styleChips[0]->triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_EQ (page.styleBox.getText(), "soulful");
    EXPECT_FALSE ((bool) page.styleChips[0]->getProperties()["primary"]);
    page.styleBox.setText ("r&b", juce::sendNotification);
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_FALSE ((bool) page.styleChips[0]->getProperties()["primary"]) << "case counts";
}

// The switches are driven through their onPick callbacks with a position, not a value: position 3
// of the takes means 8 and position 2 of the versions means 3.
TEST_F (VoicePageTest, TheModeSwitchAndTheVoiceChoice)
{
    page.who.onPick (0);
    EXPECT_EQ (page.mode, 0);
    EXPECT_FALSE (page.noiseToggle.getToggleState()) << "Write melody: no noise to remove";
    page.who.onPick (1);
    EXPECT_TRUE (page.noiseToggle.getToggleState());
    page.takes.onPick (3);
    page.versions.onPick (2);
    EXPECT_EQ (page.takeCount, 8);
    EXPECT_EQ (page.versionCount, 3);

    page.setSnapshot (snapshotOf ({ "Ann", "Bo" }, 1));
    // Sent synchronously, so the handler has stored the setting before the next line reads it.
    page.voiceBox.setText ("Bo", juce::sendNotificationSync);
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Bo");
}

// A position past the end selects the last entry and a negative one the first; an empty list is
// accepted with any position.
TEST_F (VoicePageTest, SetSongClampsAndKeepsListPositions)
{
    page.setSong ({}, 3, "K", "T");
    EXPECT_EQ (page.sectionBox.getNumItems(), 0);
    page.setSong ({ "A", "B", "C" }, 7, "K", "T");
    EXPECT_EQ (page.sectionBox.getText(), "C");
    // The empty name is left out of the chooser, yet "C" keeps id 3, its position plus one. That
    // way an id still leads to the right entry of the song's list after a gap.
    page.setSong ({ "A", "", "C" }, -2, "K", "T");
    EXPECT_EQ (page.sectionBox.getNumItems(), 2);
    EXPECT_EQ (page.sectionBox.getItemId (1), 3) << "ids keep the list's positions";
    EXPECT_EQ (page.sectionBox.getText(), "A");
    EXPECT_EQ (page.keyText, "K");
}

// The song has three sections of 4 bars. At 120 BPM they last 8 s each, so the singles, pairs and
// the triple of 24 s are all within the limits.
TEST_F (VoicePageTest, TheOpenSongGivesSectionsKeyAndTempo)
{
    refresh();
    EXPECT_EQ (page.sectionBox.getNumItems(), 0);
    EXPECT_EQ (page.keyText, "WRITE A SONG FIRST");

    openSong ("voice-sections");
    refresh();
    ASSERT_EQ (page.sectionBox.getNumItems(), 3 + 2 + 1);
    EXPECT_EQ (page.sectionBox.getItemText (1), "CHORUS   (bars 5 to 8, 8 s)");
    EXPECT_EQ (page.sectionBox.getItemText (5), "VERSE 1 + CHORUS + VERSE 2   (bars 1 to 12, 24 s)");
    EXPECT_EQ (page.sectionBox.getText(), "CHORUS   (bars 5 to 8, 8 s)") << "the chorus preselected";
    // Stops the test here if nothing is selected, since the next line follows the pointer.
    ASSERT_NE (page.selectedSection(), nullptr);
    EXPECT_DOUBLE_EQ (page.selectedSection()->start, 8.0);
    EXPECT_EQ (page.keyText, "D MINOR");
    EXPECT_EQ (page.keyName, "D");
    EXPECT_EQ (page.tempoText, "120 BPM");
    EXPECT_EQ (page.songFolder, p.song.songFolder());

    // Nothing changed: the song side is not rebuilt.
    const int built = page.calls.count ("setSong");
    // Filling the chooser again on each tick would be wasted work and could disturb the user's
    // selection.
    refresh();
    EXPECT_EQ (page.calls.count ("setSong"), built);
}

TEST_F (VoicePageTest, JobsAreKeptInTheSongAndTheirVersionsFetchedThere)
{
    openSong ("voice-jobs");
    const auto folder = p.song.songFolder();
    const auto jobsFile = folder.getChildFile ("voice/jobs.json");
    // Has to be on disk before the first refresh, as that is when the page starts reading the
    // song's jobs.
    ASSERT_TRUE (sv::replaceFileAtomically (jobsFile, juce::String (R"({"aaaaaaaaaaaa": [4, "VERSE 1"], "AAAAAAAAAAAA": [1, "X"]})")));
    refresh();
    // The file is read in the background, so the jobs are there some ticks after the refresh and
    // not at once.
    ASSERT_TRUE (pumpUntil ([&] { return page.calls.count ("jobsRead") > 0; }));
    EXPECT_EQ (page.jobs.size(), 1) << "the upper-case key is dropped";

    const juce::String id = "0123456789ab";
    helperHasJob (id, { 1, 2 }, 5);
    refresh();
    const auto fetches = argsOf ("fetchVoiceVersion");
    ASSERT_EQ (fetches.size(), 2);
    EXPECT_EQ (fetches[0], id + ", 1, " + folder.getFullPathName() + "/voice/" + id + "/vocal_1.wav");
    EXPECT_EQ (fetches[1], id + ", 2, " + folder.getFullPathName() + "/voice/" + id + "/vocal_2.wav");
    EXPECT_EQ (page.snapshot.counter, 5);
    // Saving runs in the background too; the new id in the file is the sign that it is done.
    ASSERT_TRUE (pumpUntil ([&] { return jobsFile.loadFileAsString().contains (id); }));
    const auto text = jobsFile.loadFileAsString();
    // The bad key was dropped on reading, so it is gone once the page writes its own jobs back.
    EXPECT_FALSE (text.contains ("AAAAAAAAAAAA"));
    EXPECT_FALSE (text.contains ("ffffffffffff")) << "another page's tag stays out";
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_LT (text.indexOf (id), text.indexOf ("aaaaaaaaaaaa")) << "ids ascending";
    const auto back = sv::ui::voicepage::readJobs (text);
    EXPECT_EQ (back.at (id), std::make_pair (8.0, juce::String ("CHORUS")));

    // Progress alone asks for nothing again, nor does a new song: a version is fetched once.
    helperHasJob (id, { 1, 2 }, 6);
    refresh();
    // Makes the page take the open song for a new one at the next tick. What has been asked for
    // must outlast that, or both versions would be fetched again.
    page.seenSong = -1;
    helperHasJob (id, { 1, 2 }, 7);
    refresh();
    EXPECT_EQ (argsOf ("fetchVoiceVersion").size(), 2);
    EXPECT_EQ (page.snapshot.counter, 7);
}

// The snapshot's job arrives while the file is still being read. Saving the jobs in memory at that
// moment would wipe out the one on disk, so the two have to be merged before the file is written.
TEST_F (VoicePageTest, AJobTaggedWhileTheSongsFileIsReadKeepsTheFilesJobs)
{
    // The first tick of a song reads its file and takes the helper's snapshot at once.
    openSong ("voice-jobs-race");
    const auto jobsFile = p.song.songFolder().getChildFile ("voice/jobs.json");
    ASSERT_TRUE (sv::replaceFileAtomically (jobsFile, juce::String (R"({"aaaaaaaaaaaa": [4, "VERSE 1"]})")));
    // Without versions, so nothing but the tag is at work here.
    helperHasJob ("0123456789ab", {}, 2);
    refresh();
    ASSERT_TRUE (pumpUntil ([&] { return jobsFile.loadFileAsString().contains ("0123456789ab"); }));
    EXPECT_EQ (sv::ui::voicepage::readJobs (jobsFile.loadFileAsString()).size(), 2);
    EXPECT_EQ (page.jobs.size(), 2);
}

// No song is open, so there is no folder to hold the jobs file or the versions. The tag is still
// taken in, and no background work is started.
TEST_F (VoicePageTest, WithoutASongFolderNothingIsWrittenOrFetched)
{
    refresh();
    helperHasJob ("0123456789ab", { 1 }, 3);
    refresh();
    EXPECT_TRUE (argsOf ("fetchVoiceVersion").isEmpty());
    EXPECT_EQ (page.jobs.size(), 1) << "the job is still known in memory";
    EXPECT_EQ (context.calls.count ("launchCounted"), 0);
}

// Pressing Stop passes the job's id to the helper, and without a job it must not reach for a first
// one.
TEST_F (VoicePageTest, StopCancelsTheFirstJobOnly)
{
    page.stopButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_EQ (context.calls.count ("cancelVoiceJob"), 0) << "no job: nothing";
    helperHasJob ("0123456789ab", {}, 2);
    page.setSnapshot (context.helper);
    page.stopButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_EQ (argsOf ("cancelVoiceJob"), juce::StringArray ({ "0123456789ab" }));
}

TEST_F (VoicePageTest, HearItPlaysTheTakeWithTheSongFromJustBeforeItsSection)
{
    openSong ("voice-hear");
    // Selects the chorus at 8 s, which decides where the take is laid.
    refresh();
    const auto take = svtest::pluginTestFolder().getChildFile ("pages/voice-take.wav");
    {
        // FileOutputStream adds to the end of an existing file, so a take left by an earlier run
        // has to go first.
        take.deleteFile();
        // 22050 samples at 44.1 kHz are half a second, which become 24000 at 48 kHz.
        juce::AudioBuffer<float> tone (1, 22050);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (i * 0.03f));
        juce::WavAudioFormat wav;
        // On success the writer owns the stream. The enclosing block ends its life before the page
        // reads the file, as a WAV header is completed when the writer is destroyed.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (take), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    // Without a take the press must not start any work.
    page.hearTake();
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "the jobs file read only: no take yet";

    page.takePath = take;
    page.hearTake();
    ASSERT_TRUE (pumpUntil ([&] { return context.calls.count ("playWithSong") > 0; }));
    // The chorus at 8 s: 384000 samples of silence, then half a second at 48 kHz; played from 7.5 s.
    EXPECT_EQ (argsOf ("playWithSong"), juce::StringArray ({ "408000, 360000" }));
    EXPECT_EQ (page.hearButton.getButtonText(), "stop");
    ASSERT_NE (context.songPreview, nullptr);
    EXPECT_EQ (context.songPreview->getNumChannels(), 2);

    // The same button stops what it started: the second press stops the song, drops the preview
    // and brings the idle text back.
    page.hearTake();
    EXPECT_EQ (page.hearButton.getButtonText(), "hear it");
    EXPECT_EQ (context.songPreview, nullptr);
    EXPECT_GE (context.calls.count ("stopSong"), 1);

    // The song stopped by itself: the next tick drops the preview.
    page.takePath = take;
    page.hearTake();
    // Waits for the preview and not for the call count, which is above zero already from the first
    // press.
    ASSERT_TRUE (pumpUntil ([&] { return context.songPreview != nullptr; }));
    // Stands for a song that reached its end without the button being pressed.
    context.playhead.playing = false;
    refresh();
    EXPECT_EQ (context.songPreview, nullptr);
    EXPECT_EQ (page.hearButton.getButtonText(), "hear it");

    // Ended while the page was hidden: the timer brings the idle text back.
    page.hearButton.setButtonText ("stop");
    // Called by hand: the stale text was set just above, and with no preview left the timer has to
    // put it right.
    page.timerCallback();
    EXPECT_EQ (page.hearButton.getButtonText(), "hear it");

    page.editTake();
    const auto opened = argsOf ("openInDrawSing");
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], take.getFullPathName() + ", 1, , -1, ");
}

// Checks that painting runs and leaves something behind, not how the page looks. The image starts
// out transparent, so a point with some alpha was painted; every eighth pixel is read both ways,
// 140 x 95 points.
TEST_F (VoicePageTest, ThePagePaints)
{
    openSong ("voice-paint");
    refresh();
    juce::Image image (juce::Image::ARGB, 1120, 760, true);
    juce::Graphics g (image);
    page.paintEntireComponent (g, false);
    int painted = 0;
    for (int y = 0; y < image.getHeight(); y += 8)
        for (int x = 0; x < image.getWidth(); x += 8)
            painted += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
    EXPECT_GT (painted, 100);
}
} // namespace
