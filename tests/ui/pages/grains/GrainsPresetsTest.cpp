// The grains page's presets and its hand-over to the song on the pages' harness: stepping and
// picking presets, the preset menu, saving, the "Add to song" menu, the Grains MIDI track and the
// recording on its worker.

#include "ui/pages/PageFixture.h"

#include "audio/grains/GrainPresets.h"
#include "audio/grains/GrainSettingsJson.h"
#include "base/AudioIn.h"
#include "song/files/GrainPresetFiles.h"
#include "song/files/LoopAudio.h"
#include "ui/pages/grains/GrainsPage.h"

#include <cmath>

namespace
{
using sv::grains::Settings;
using svtest::PageTest;

// Drives a real GrainsPage against a context that the tests fill by hand, then checks the
// settings, the texts, the undo history and the files that come out. Presets and song files live
// under one temporary root, made in SetUp and deleted in TearDown. Menus and the name prompt are
// swapped for hooks, so a test reads what was offered and answers by calling the stored callback.
// Button clicks arrive through the message loop and need pumpMessages before a check; saving,
// copying a sound and recording finish later and need waitFor.
class GrainsPresetsTest : public PageTest
{
protected:
    juce::TemporaryFile holder;
    // The temporary file gives just a unique path, which SetUp turns into a folder. The order of
    // these members matters: root is built from holder, and the two folders from root.
    juce::File root = holder.getFile();
    juce::File presets = root.getChildFile ("Grains presets");
    juce::File songFolder = root.getChildFile ("song");
    GrainsPage page{ context, theme };

    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE (songFolder.createDirectory());
        context.presetFolder = presets;
        context.follow = nullptr;
        context.folderOf = [this] { return songFolder; };
        // The size the page gets in the editor at 1120 x 760, as the layout test works it out.
        page.setSize (1064, 644);
    }
    void TearDown() override { root.deleteRecursively(); }

    // Polls done while running the message loop in 10 ms turns, so results posted to this thread
    // can arrive; a plain sleep would hold them back. It gives up after 60 seconds, and the last
    // call to done decides the result.
    bool waitFor (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (!done() && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        return done();
    }

    // Makes the folder on first use, so tests that never call this run with no preset folder at
    // all. A failed ASSERT leaves this helper and not the calling test.
    void userFile (const juce::String& name, const juce::String& text)
    {
        ASSERT_TRUE (presets.createDirectory());
        ASSERT_TRUE (presets.getChildFile (name).replaceWithText (text));
    }

    /** The lines of the menu the page showed last: "[header]", "id text" and "id text (ticked)"; its
        result goes to pick. */
    juce::StringArray lines;
    // Outlives the menu call, so a test can choose later: pick (id) stands for a click on that
    // entry and pick (0) for closing the menu.
    std::function<void (int)> pick;
    // Must run before the page opens a menu, as it replaces the hook that would show one. Entries
    // other than headers get an id line, so the exact line counts in the tests cover those too.
    void captureMenus()
    {
        page.showMenu = [this] (juce::PopupMenu& menu, std::function<void (int)> chosen)
        {
            lines.clear();
            for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            {
                const auto& item = items.getItem();
                lines.add (item.isSectionHeader ? "[" + item.text + "]"
                                                : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " (ticked)" : ""));
            }
            pick = std::move (chosen);
        };
    }

    // A song of `tracks` tracks at 120 bpm with a verse at bar 16 for 8 bars and a sound loaded.
    void songWith (size_t tracks, sv::grains::SourcePtr source)
    {
        auto& status = context.shownStatus;
        status.songOpen = true;
        status.song.bpm = 120.0;
        status.song.sections = { { "intro", 0, 16, 0.3f }, { "verse", 16, 8, 0.6f } };
        status.trackInfos.resize (tracks);
        // Has to come before the move below, which leaves source empty.
        context.grainsLoaded = source != nullptr;
        context.grainSource = std::move (source);
    }

    // Builds a stereo sine at 24 kHz with the same signal in both channels; the default 4800
    // samples last 0.2 s. The path is stored as given, so it may be empty or name a file that
    // doesn't exist, which is what the copying test relies on.
    static sv::grains::SourcePtr sound (const juce::String& name, const juce::String& path, int samples = 4800)
    {
        auto s = std::make_shared<sv::grains::Source>();
        s->buffer.setSize (2, samples);
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < 2; ++c)
                s->buffer.setSample (c, i, 0.4f * std::sin (0.06f * (float) i));
        s->rate = 24000.0;
        s->name = name;
        s->path = path;
        return s;
    }
};

TEST_F (GrainsPresetsTest, StepsWrapBothWaysThroughTheFactoryListAndTheUsersFiles)
{
    page.prevPresetButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    // From index 0 one step back is -1, which wraps to 11, the last of the 12 factory presets.
    EXPECT_EQ (page.presetIndex, 11);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Keys: pads"));
    EXPECT_EQ (context.grains.mode, sv::grains::modeKeys);
    EXPECT_EQ (context.published, context.grains);
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_FALSE (page.changed);

    userFile ("b.json", "{\"mode\": 0, \"name\": \"Deep bass\"}");
    // Written after b.json yet found at index 12, ahead of it. Both files appear after the page
    // was built, so a pick has to see the folder as it is now.
    userFile ("a.json", "{\"chops\": 16}");
    page.pickPreset (12);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("a")); // no "name": the file's
    EXPECT_EQ (context.grains.chops, 16);
    page.pickPreset (page.presetIndex + 1);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Deep bass"));
    EXPECT_EQ (context.grains.mode, 0);
    // With two files the list has 14 entries, so 13 + 1 wraps to 0, and the -1 below lands on 13,
    // the second file.
    page.pickPreset (page.presetIndex + 1);
    EXPECT_EQ (page.presetIndex, 0);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Init"));
    page.pickPreset (-1);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Deep bass"));
    // One undo step for the click and one for each of the four picks.
    EXPECT_EQ (page.history.size(), 5u);
}

TEST_F (GrainsPresetsTest, APickKeepsTheOutputTheTrimAndAFittingCell)
{
    const auto factory = sv::grains::presets();
    // Set once before the loop: the values must survive from pick to pick, while comparing the
    // whole Settings shows that everything else comes from the preset.
    context.grains.outputDb = -6.0f;
    context.grains.trimStart = 0.2f;
    context.grains.trimEnd = 0.5f;
    for (int i = 0; i < (int) factory.size(); ++i)
    {
        page.pickPreset (i);
        SCOPED_TRACE (factory[(size_t) i].name);
        EXPECT_FLOAT_EQ (context.grains.outputDb, -6.0f);
        EXPECT_FLOAT_EQ (context.grains.trimStart, 0.2f);
        EXPECT_FLOAT_EQ (context.grains.trimEnd, 0.5f);
        auto expected = factory[(size_t) i].settings;
        expected.outputDb = -6.0f;
        expected.trimStart = 0.2f;
        expected.trimEnd = 0.5f;
        EXPECT_EQ (context.grains, expected);
    }

    // Cell 12 fits 16 chops and stays. After preset 0 it no longer fits and drops to 7. The -1
    // further down means that no cell is picked, and a pick must not turn it into one.
    page.selectedCell = 12;
    page.pickPreset (7); // Glitch: 16 chops
    EXPECT_EQ (page.selectedCell, 12);
    page.pickPreset (0);
    EXPECT_EQ (page.selectedCell, 7);
    page.selectedCell = -1;
    page.pickPreset (7);
    EXPECT_EQ (page.selectedCell, -1);

    // A changed preset shows " *"; a pick clears it, and undo takes the pick back.
    page.modeButtons[0].triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Glitch *"));
    page.pickPreset (1);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Soft cloud"));
    // Undo restores the settings as they stood before the pick, so the mode 0 clicked on top of
    // Glitch comes back along with its 16 chops.
    page.undo();
    EXPECT_EQ (context.grains.mode, 0);
    EXPECT_EQ (context.grains.chops, 16);
}

TEST_F (GrainsPresetsTest, ABrokenFileIsStillAStepWithTheDefaultsAndSaysSo)
{
    userFile ("broken.json", "{ not json");
    // Both values are set beforehand to tell the two rules apart: the mode goes to the default,
    // while the output level is kept as with a readable preset.
    context.grains.mode = 0;
    context.grains.outputDb = 3.0f;
    page.pickPreset (12);
    EXPECT_EQ (page.presetIndex, 12);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("broken"));
    EXPECT_EQ (context.grains.mode, Settings{}.mode);
    EXPECT_FLOAT_EQ (context.grains.outputDb, 3.0f);
    EXPECT_EQ (page.history.size(), 1u);
    EXPECT_EQ (page.message, juce::String ("couldn't read the preset \"broken.json\""));
    // 12 factory presets and one file make 13 entries, so the step from 12 wraps to 0.
    page.nextPresetButton.triggerClick(); // steps past it
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (page.presetIndex, 0);
}

TEST_F (GrainsPresetsTest, TheMenuListsTheFactoryPresetsThenTheFilesNamesAndTicksTheCurrent)
{
    captureMenus();
    page.presetButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    // One header and 12 presets; the header for the user's files is absent while there are none.
    // An entry's id is its index plus 1, which leaves 0 free for a dismissed menu.
    ASSERT_EQ (lines.size(), 13);
    EXPECT_EQ (lines[0], juce::String ("[Brakkensol]"));
    EXPECT_EQ (lines[1], juce::String ("1 Init (ticked)"));
    EXPECT_EQ (lines[12], juce::String ("12 Keys: pads"));

    userFile ("bass.json", "{\"name\": \"Deep bass\"}");
    page.pickPreset (3);
    page.showPresetMenu();
    ASSERT_EQ (lines.size(), 15);
    EXPECT_EQ (lines[4], juce::String ("4 Glass shimmer (ticked)"));
    EXPECT_EQ (lines[1], juce::String ("1 Init"));
    EXPECT_EQ (lines[13], juce::String ("[Yours]"));
    // The menu shows the file's name, while the button takes the "name" stored inside once the
    // preset is picked, "Deep bass" below.
    EXPECT_EQ (lines[14], juce::String ("13 bass"));
    ASSERT_TRUE (pick);
    pick (0); // dismissed
    EXPECT_EQ (page.presetIndex, 3);
    pick (13);
    EXPECT_EQ (page.presetIndex, 12);
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Deep bass"));
}

TEST_F (GrainsPresetsTest, SavingWritesTheLegalNameAndClearsTheMark)
{
    juce::String offered;
    std::function<void (const juce::String&)> answer;
    // Keeps the callback instead of asking, so the test can check the offered name, which comes
    // without the " *", before it answers.
    page.askPresetName = [&] (const juce::String& start, std::function<void (const juce::String&)> save)
    {
        offered = start;
        answer = std::move (save);
    };
    page.pickPreset (1);
    page.modeButtons[2].triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    ASSERT_EQ (page.presetButton.getButtonText(), juce::String ("Soft cloud *"));
    page.saveButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ (offered, juce::String ("Soft cloud"));
    ASSERT_TRUE (answer);

    answer ("  my pad  ");
    ASSERT_TRUE (waitFor ([this] { return page.message.isNotEmpty(); }));
    EXPECT_EQ (page.message, juce::String ("saved the preset \"my pad\""));
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("my pad"));
    EXPECT_FALSE (page.changed);
    // Saving renames the button but leaves the index alone, so the next step goes on from Soft
    // cloud and not from the new file.
    EXPECT_EQ (page.presetIndex, 1);
    const auto saved = sv::song::readUserPreset (presets.getChildFile ("my pad.json"));
    EXPECT_TRUE (saved.readable);
    EXPECT_EQ (saved.name, juce::String ("my pad"));
    EXPECT_EQ (saved.settings, context.grains);

    // The message is what waitFor looks for, so it must be emptied first; the old text would end
    // the wait at once.
    page.message = {};
    page.savePreset ("a/b:c");
    ASSERT_TRUE (waitFor ([this] { return page.message.isNotEmpty(); }));
    EXPECT_TRUE (presets.getChildFile ("abc.json").existsAsFile());

    page.message = {};
    // Nothing is left of this name once the illegal character and the spaces are gone, so no file
    // is written and no message appears. The two files counted below are "my pad" and "abc".
    page.savePreset (" / ");
    sv::plugin::HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (page.message.isEmpty());
    EXPECT_EQ (sv::song::userPresetFiles (presets).size(), 2);
}

TEST_F (GrainsPresetsTest, APresetThatCannotBeWrittenSaysSo)
{
    // A plain file takes the folder's path, so the folder can't be created and the write fails.
    ASSERT_TRUE (presets.replaceWithText ("a file where the folder should be"));
    page.savePreset ("my pad");
    ASSERT_TRUE (waitFor ([this] { return page.message.isNotEmpty(); }));
    EXPECT_EQ (page.message, juce::String ("couldn't save the preset \"my pad\""));
    EXPECT_EQ (page.presetButton.getButtonText(), juce::String ("Init"));
}

TEST_F (GrainsPresetsTest, TheAddMenuOffersTheMidiTrackTheWholeSongAndEachSection)
{
    captureMenus();
    page.addToSong(); // no song, no sound: nothing
    EXPECT_TRUE (lines.isEmpty());

    const auto file = root.getChildFile ("Pad loop.wav");
    // The file has to exist, though its content is not audio: a sound whose file is missing is
    // copied into the song before the track is queued.
    ASSERT_TRUE (file.replaceWithText ("stands for the sound's file"));
    songWith (3, sound ("Pad loop", file.getFullPathName()));
    page.addToSong();
    // A section's id is 100 plus its index. Bars count from 0 inside and from 1 in the text: a
    // start of 16 with 8 bars reads "bars 17-24".
    EXPECT_EQ (lines.joinIntoString ("|"), "[Play it with notes]|2 As a MIDI track: play your grains with notes (keyboard, or write them)|"
                                           "[Record it into your song]|1 The whole song|100 Only intro  (bars 1-16)|"
                                           "101 Only verse  (bars 17-24)");
    ASSERT_TRUE (pick);
    pick (2);
    ASSERT_EQ (context.midiTracks.size(), 1u);
    const auto& queued = context.midiTracks[0];
    EXPECT_EQ (queued.sound, -2);
    EXPECT_EQ (queued.name, juce::String ("Pad loop"));
    EXPECT_EQ (queued.samplePath, file.getFullPathName());
    EXPECT_EQ (sv::grains::fromVar (juce::JSON::parse (queued.settings)), context.grains);
    EXPECT_FALSE (queued.settings.containsChar ('\n'));
    EXPECT_EQ (page.message, juce::String ("a Grains MIDI track is in your song: arm it (I) in the Studio to play it, or write its notes"));
}

TEST_F (GrainsPresetsTest, AFullOrEmptySongTakesNoMidiTrack)
{
    // 16 tracks is a full song, and both ways in are refused with the same message; the recording
    // must not even start, hence the check on busy.
    songWith (16, sound ("Pad", {}));
    page.addAsMidiTrack();
    EXPECT_EQ (page.message, juce::String ("the song is full: remove a track first"));
    page.message = {};
    page.addToSongChosen (1, context.shownStatus.song.sections, 120.0);
    EXPECT_EQ (page.message, juce::String ("the song is full: remove a track first"));
    EXPECT_FALSE (page.busy);

    page.message = {};
    songWith (0, sound ("Pad", {}));
    page.addAsMidiTrack();
    EXPECT_TRUE (page.message.isEmpty());
    EXPECT_TRUE (context.midiTracks.empty());
}

TEST_F (GrainsPresetsTest, ASoundWithoutItsFileIsCopiedIntoTheSongFirst)
{
    // This path is never written, so the copy can come only from the samples in memory.
    const auto gone = root.getChildFile ("deleted sound with a rather long name.wav");
    songWith (2, sound ("deleted sound with a rather long name", gone.getFullPathName()));
    page.addAsMidiTrack();
    ASSERT_TRUE (waitFor ([this] { return !context.midiTracks.empty(); }));
    const auto& queued = context.midiTracks[0];
    EXPECT_EQ (queued.name, juce::String ("deleted sound with a rat")); // 24 characters
    const juce::File copy (queued.samplePath);
    EXPECT_EQ (copy.getParentDirectory(), songFolder.getChildFile ("grains"));
    EXPECT_TRUE (copy.getFileName().startsWith ("grains source deleted sound with a rat "));
    auto reader = sv::audioin::open (copy);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // The copy keeps the sound's own rate and length, unlike a recording, which is written at 48
    // kHz.
    EXPECT_DOUBLE_EQ (reader->sampleRate, 24000.0);
    EXPECT_EQ (reader->lengthInSamples, 4800);
}

TEST_F (GrainsPresetsTest, ARecordingOfASectionBecomesANewTrackEvenWithThePageGone)
{
    songWith (3, sound ("Pad loop", {}, 24000));
    context.shownStatus.song.bpm = 240.0; // a bar is a second
    context.shownStatus.song.sections = { { "intro", 0, 1, 0.3f }, { "verse", 1, 1, 0.6f } };

    auto gone = std::make_unique<GrainsPage> (context, theme);
    gone->addToSongChosen (101, context.shownStatus.song.sections, 240.0);
    EXPECT_TRUE (gone->busy);
    EXPECT_FALSE (gone->addButton.isEnabled());
    // Destroys the page while its recording is under way; the new track must still reach the song,
    // so the job can't depend on the page.
    gone.reset();
    ASSERT_TRUE (waitFor ([this] { return argsOf ("addSungVocal").size() == 1; }));
    const auto args = argsOf ("addSungVocal")[0];
    EXPECT_TRUE (args.startsWith ("grains Pad loop ")) << args;
    EXPECT_TRUE (args.contains (", grains, Pad loop, grains of Pad loop over verse, made on the Grains page, false, grains, false"))
        << args;

    // The pattern would also match a "grains source" copy, so a count of one shows that recording
    // writes no such copy.
    const auto files = songFolder.getChildFile ("grains").findChildFiles (juce::File::findFiles, false, "grains *.wav");
    ASSERT_EQ (files.size(), 1);
    auto reader = sv::audioin::open (files[0]);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);
    // The verse ends at bar 2, which is two bars of one second or 2 * 48000 samples; 96000 more
    // make two further seconds, 192000 in all.
    EXPECT_EQ (reader->lengthInSamples, 2 * 48000 + 96000);

    // With the page there: it is told, and may add again.
    page.addToSongChosen (1, context.shownStatus.song.sections, 0.0);
    EXPECT_TRUE (page.busy);
    ASSERT_TRUE (waitFor ([this] { return !page.busy; }));
    EXPECT_EQ (page.message, juce::String ("recording the grains into your song (the whole song): a new track"));
    EXPECT_EQ (argsOf ("addSungVocal").size(), 2);
    EXPECT_EQ (songFolder.getChildFile ("grains").findChildFiles (juce::File::findFiles, false, "grains *.wav").size(), 2);
}
TEST (GrainsSongRules, TheRangeOfAResultAndFreshFileNames)
{
    namespace rules = sv::ui::grains;
    const std::vector<sv::song::Section> sections = { { "intro", 0, 16, 0.3f }, { "verse", 16, 8, 0.6f } };
    const struct
    {
        // Menu ids as above: 101 - 100 gives section 1, the verse, while 105 points past the list
        // and falls back to the whole song. That runs to the last section's end, 16 + 8 = 24 bars,
        // or 0 without sections.
        int result;
        std::vector<sv::song::Section> sections;
        int first, bars;
        const char* label;
    } cases[] = {
        { 1, sections, 0, 24, "the whole song" }, { 101, sections, 16, 8, "verse" },
        { 100, sections, 0, 16, "intro" },        { 105, sections, 0, 24, "the whole song" }, // an id naming no section
        { 1, {}, 0, 0, "the whole song" },
    };
    for (const auto& c : cases)
    {
        const auto range = rules::recordRange (c.result, c.sections);
        EXPECT_EQ (range.first, c.first) << c.result;
        EXPECT_EQ (range.bars, c.bars) << c.result;
        EXPECT_EQ (range.label, juce::String (c.label)) << c.result;
    }
    EXPECT_EQ (rules::wrapPreset (-1, 12), 11);
    EXPECT_EQ (rules::wrapPreset (12, 12), 0);
    // More than one list length below zero: -25 + 3 * 12 = 11.
    EXPECT_EQ (rules::wrapPreset (-25, 12), 11);

    // A taken name is never replaced: a track may play that file.
    juce::TemporaryFile holder;
    const auto folder = holder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    // The slash and the colon are dropped from the name, and of the number 123456 the last five
    // digits remain.
    const auto first = rules::freshGrainsFile (folder, "grains ", "a/b: pad", 123456);
    EXPECT_EQ (first.getFileName(), juce::String ("grains ab pad 23456.wav"));
    ASSERT_TRUE (first.replaceWithText ("played"));
    // The same arguments again: since the first name is taken by now, a different one has to come
    // back.
    const auto second = rules::freshGrainsFile (folder, "grains ", "a/b: pad", 123456);
    EXPECT_NE (second, first);
    EXPECT_EQ (second.getParentDirectory(), folder);
    EXPECT_EQ (first.loadFileAsString(), juce::String ("played"));
    folder.deleteRecursively();
}
} // namespace
