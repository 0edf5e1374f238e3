// The editor's demo hooks, headless: live notes into the key ring and the four named actions, on a
// song of five tracks with two named "Grains 1", and on no song at all.

#include "plugin/PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/demo/Director.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;
using EditOp = sv::song::EditOp;

// Builds a fresh host and editor for each test. The tests drive the editor through the free
// functions of sv::demo and mostly read the result from the processor, so the editor has to exist
// before a hook is used.
struct DemoHooks : ::testing::Test
{
    // Declared first because members are built in this order and destroyed in reverse: the
    // variable is set before the host and the editor are built, and it outlives both.
    svtest::ScopedEnv script{ "SV_DEMO_SCRIPT", "" }; // set, even empty: the slots are filled
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
    }
    void TearDown() override { editor.reset(); }

    SkyvendaleProcessor& p() { return host.processor(); }

    void openFiveTracks()
    {
        const auto folder = svtest::pluginTestFolder().getChildFile ("demo-hooks-song");
        // The tests rely on these positions: the two tracks named "Grains 1" are at 1 and 3, and
        // the last of the five is at 4.
        svtest::openIn (
            p(), svtest::makePluginSong (folder, { { "drums", 4 }, { "Grains 1", 2 }, { "keys", 1 }, { "Grains 1", 2 }, { "bass", 3 } }));
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        // The song counts as open once its status lists all five tracks. The loop pumps messages
        // rather than sleeping, so that anything posted to this thread can arrive.
        while (p().song.getStatus().trackInfos.size() != 5 && juce::Time::getMillisecondCounter() < until)
            HeadlessHost::pumpMessages (10);
        ASSERT_EQ (p().song.getStatus().trackInfos.size(), 5u);
    }

    // Runs an action with the job held still, and returns what it queued and the notes filed for track.
    std::pair<std::vector<std::pair<int, EditOp>>, std::vector<sv::song::Note>> run (const juce::String& action, int track)
    {
        // Both results are copied out while the lock is still held, so the job can't take the
        // edits off the queue between the action and the check.
        std::vector<std::pair<int, EditOp>> pairs;
        std::vector<sv::song::Note> notes;
        p().song.withLock (
            [&] (sv::song::EditArgs& args, sv::song::Status&)
            {
                sv::demo::runWord (action, {});
                pairs = p().song.queuedEdits();
                notes = args.notes[track];
            });
        return { pairs, notes };
    }
};

TEST_F (DemoHooks, LiveNotesGoIntoTheKeyRingUntilItIsFull)
{
    ASSERT_TRUE (sv::demo::midiHook() != nullptr);
    sv::demo::midiHook() (60, true);
    sv::demo::midiHook() (60, false);
    SkyvendaleProcessor::KeyPress k;
    ASSERT_TRUE (p().pads.popKey (k));
    EXPECT_EQ (k.note, 60);
    EXPECT_TRUE (k.on);
    ASSERT_TRUE (p().pads.popKey (k));
    EXPECT_FALSE (k.on);

    for (int i = 0; i < sv::plugin::Pads::keyRingSlots + 10; ++i)
        sv::demo::midiHook() (i % 128, true); // the rest is dropped, nothing blocks
    int held = 0;
    while (p().pads.popKey (k))
        ++held;
    EXPECT_LE (held, sv::plugin::Pads::keyRingSlots);
    // With the line above this accepts keyRingSlots or one less: a ring that keeps a slot free to
    // tell full from empty holds one fewer.
    EXPECT_GT (held, sv::plugin::Pads::keyRingSlots - 2);
}

TEST_F (DemoHooks, NotesLastFilesFourNotesUnderTheLastTrack)
{
    openFiveTracks();
    const auto [pairs, notes] = run ("notesLast", 4);
    EXPECT_EQ (std::count (pairs.begin(), pairs.end(), std::pair{ 4, EditOp::notes }), 1);
    ASSERT_EQ (notes.size(), 4u);
    const int pitches[] = { 60, 64, 67, 72 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (notes[(size_t) i], (sv::song::Note{ (double) i, 1.0, pitches[i], 0.8f, false, -1 })) << i;
}

TEST_F (DemoHooks, FreezeGrainsTakesTheFirstTrackOfThatNameAndOnlyTheExactAction)
{
    openFiveTracks();
    editor->polled = p().song.getStatus(); // the poll's copy the studio reads
    const auto frozen = p().song.songFolder().getChildFile ("frozen");
    const auto waitForJobs = [this]
    {
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        while (p().jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
            HeadlessHost::pumpMessages (10);
        HeadlessHost::pumpMessages (50); // the posted hand-over
    };

    // Two near misses, a capital F and a trailing space. Waiting before the check gives a freeze
    // started by mistake the time to write its folder.
    sv::demo::runWord ("FreezeGrains1", {});
    sv::demo::runWord ("freezeGrains1 ", {});
    waitForJobs();
    EXPECT_FALSE (frozen.exists());

    sv::demo::runWord ("freezeGrains1", {});
    waitForJobs();
    EXPECT_TRUE (frozen.getChildFile ("Grains 1 (frozen).wav").existsAsFile());
    // One file shows that the second track of the same name wasn't frozen too.
    EXPECT_EQ (frozen.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_TRUE (p().player.mixes[1].mute.load()) << "the first \"Grains 1\"";
    EXPECT_FALSE (p().player.mixes[3].mute.load());

    sv::demo::runWord ("grainsTrack", {});
    EXPECT_EQ (editor->grainsPage.calls.count ("addAsMidiTrack"), 1);
}

TEST_F (DemoHooks, ArmLastArmsTheLastTrackAndLoadsItsSound)
{
    openFiveTracks();
    sv::demo::runWord ("armLast", {});
    // Read right after the call: the track is armed by the time runWord returns, while the load
    // may still be running.
    EXPECT_EQ (svtest::takesOf (p()).midiTakeTrack.load(), 4);
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while (p().jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
        HeadlessHost::pumpMessages (10);
    EXPECT_EQ (p().jobs.load(), 0) << "the sound's load ran as a counted job";
}

TEST_F (DemoHooks, WithoutASongTheLastTrackIsMinusOne)
{
    // The last track is the count less one: five tracks gave 4 above and none give -1, which is
    // queued like any other number.
    const auto [pairs, notes] = run ("notesLast", -1);
    EXPECT_EQ (std::count (pairs.begin(), pairs.end(), std::pair{ -1, EditOp::notes }), 1);
    sv::demo::runWord ("armLast", {});
    EXPECT_EQ (svtest::takesOf (p()).midiTakeTrack.load(), -1);
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    // The jobs of armLast have to end first, or the count below would say nothing about the
    // freeze.
    while (p().jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
        HeadlessHost::pumpMessages (10);
    sv::demo::runWord ("freezeGrains1", {});
    EXPECT_EQ (p().jobs.load(), 0) << "no freeze started";
}
} // namespace

namespace
{
TEST_F (DemoHooks, WrittenHoldsOnceTheSentWriteEndsInANewSongOrAFailure)
{
    // Puts the song's status in the given state and asks the condition once the lock is released.
    // No answer from conditionHolds counts as false.
    const auto set = [this] (sv::song::job::Stage stage, const juce::File& folder)
    {
        p().song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status& s)
            {
                s.stage = stage;
                s.songOpen = true;
                s.rendered.folder = folder;
            });
        return sv::demo::conditionHolds ("written").value_or (false);
    };
    const juce::File before ("/songs/Before"), after ("/songs/After");
    EXPECT_FALSE (set (sv::song::job::done, after)) << "nothing was sent";

    auto& panel = editor->write.songPanel;
    // Stands for a write sent while the Before folder was open, without starting one.
    panel.writesAsked = 1;
    panel.folderAtWrite = before;
    // A new folder isn't enough while the stage is rendering, nor is done with the old folder;
    // success takes both. A failure holds even though the folder is still the old one.
    const struct
    {
        sv::song::job::Stage stage;
        juce::File folder;
        bool holds;
    } cases[] = {
        { sv::song::job::done, before, false }, // not taken up yet
        { sv::song::job::writing, before, false }, { sv::song::job::rendering, after, false },
        { sv::song::job::done, after, true },      { sv::song::job::failed, before, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (set (c.stage, c.folder), c.holds) << (int) c.stage << " " << c.folder.getFullPathName();
}
} // namespace
