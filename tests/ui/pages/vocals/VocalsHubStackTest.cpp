// The hub's vocal stacks over the processor's song job: the menu's items, the making sentence with a
// second choice ignored, the track handed to the song even after the hub has gone, and the sentences
// for a vocal that can't be read and a song with no room.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "support/AudioFixtures.h"
#include "ui/pages/vocals/VocalsHub.h"

namespace
{
using svtest::PageTest;

// Tests done before each pump and once more after the last, so a condition met by the final pump
// still counts. At 5 ms a step, 3000 steps allow about fifteen seconds, because a stack is sung on
// a worker and its result comes back through the message loop.
template <typename Done> bool pumpUntil (Done done, int steps = 3000)
{
    for (int i = 0; i < steps && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

class HubStack : public PageTest
{
protected:
    juce::File folder;

    // Both callbacks read the fixture when they are called, so they give the folder and the song
    // status of that moment. The hub sees the song twice: makeStack checks it through follow
    // before starting, and the completion checks it again through exportStatus.
    void openStackSong (const char* name)
    {
        openSong (name);
        folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile (name);
        context.folderOf = [this] { return folder; };
        context.exportStatus = [this] { return p.song.getStatus(); };
    }

    /** The status the hub reads with track's file replaced, or with tracks made up to count. */
    void followWith (std::function<void (sv::song::job::Status&)> change)
    {
        // The change is captured by value because follow is called long after this function
        // returns. It works on a fresh copy at each read, so the song job itself keeps its real
        // tracks.
        context.follow = [this, change]
        {
            auto s = p.song.getStatus();
            change (s);
            return s;
        };
    }
};

TEST_F (HubStack, TheMenuOffersThreeStacksAndThreeChoirsUnderTheirHeaders)
{
    juce::StringArray lines;
    const auto menu = VocalsHub::stackMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Item ids go into the text along with the order, since the ids are what makeStack takes:
        // 1 is the double, 3 the harmony below.
        lines.add (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
    }
    EXPECT_EQ (lines.joinIntoString ("\n"), "# STACK THIS VOCAL (A NEW TRACK)\n"
                                            "1 Double it (sung again, left and right)\n"
                                            "2 Harmony a third above (follows the melody, in key)\n"
                                            "3 Harmony a fifth below (in key)\n"
                                            "# CHOIR (YOUR NOTES AND WORDS, LOW, MIDDLE AND HIGH)\n"
                                            "4 Gospel choir (men, women, the octaves between)\n"
                                            "5 Kids' choir (small bright voices, mostly up high)\n"
                                            "6 Shout choir (all men, shouting)");
}

TEST_F (HubStack, ADismissedMenuMakesNothingAndAPickMakesThatStack)
{
    openStackSong ("hub stack menu");
    auto hub = std::make_unique<VocalsHub> (context, theme);
    std::function<void (int)> answer;
    // Keeps the menu's callback instead of opening a window, so the test can give more than one
    // answer to the same menu.
    hub->showMenu = [&] (juce::PopupMenu, juce::Component&, std::function<void (int)> chosen) { answer = std::move (chosen); };
    hub->setSize (900, 600);
    hub->rebuild();
    ASSERT_FALSE (hub->rows.empty());

    hub->rows[0]->stackButton.onClick();
    ASSERT_TRUE (answer);
    // JUCE reports 0 for a menu closed without a pick, so 0 must never reach makeStack.
    answer (0);
    EXPECT_EQ (hub->calls.count ("makeStack"), 0);
    answer (2);
    EXPECT_EQ (hub->calls.count ("makeStack"), 1);
    EXPECT_EQ (hub->status, "Making the harmony above of vocal (lead)...");
    // The flag drops when the work is over; waiting here keeps the worker from running on past the
    // end of the test.
    EXPECT_TRUE (pumpUntil ([&] { return !hub->stacking->load(); }));
}

TEST_F (HubStack, TheStackIsAddedAsATrackEvenWhenTheHubHasGone)
{
    openStackSong ("hub stack made");
    auto hub = std::make_unique<VocalsHub> (context, theme);
    // A copy of the shared flag, so it can still be read after the hub is destroyed.
    const auto flag = hub->stacking;

    hub->makeStack (1, 1);
    EXPECT_EQ (hub->status, "Making the double of vocal (lead)...");
    EXPECT_TRUE (flag->load());
    // One choice on the same track and one on another: the flag belongs to the hub, not to a row,
    // so both are dropped and the first sentence stays.
    hub->makeStack (1, 4);
    hub->makeStack (3, 1);
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "one stack at a time";
    EXPECT_EQ (hub->status, "Making the double of vocal (lead)...");

    // Destroys the hub while the stack is still being sung. The track must then reach addSungVocal
    // through the context alone.
    hub.reset();
    ASSERT_TRUE (pumpUntil ([&] { return context.calls.count ("addSungVocal") > 0; }));
    EXPECT_FALSE (flag->load());
    const auto args = argsOf ("addSungVocal");
    ASSERT_EQ (args.size(), 1);
    // Only the start and the end of the arguments are compared, because the part of the file name
    // between them is not fixed.
    EXPECT_TRUE (args[0].startsWith ("double of vocal (lead) ")) << args[0];
    EXPECT_TRUE (args[0].endsWith (".wav, double, lead, made here from your vocal: double, lead, true, stacked from your vocal, false"))
        << args[0];

    // The file is the vocal's length, in stereo, beside the song.
    const auto made = folder.getChildFile ("voice").findChildFiles (juce::File::findFiles, false, "double of vocal (lead) *.wav");
    ASSERT_EQ (made.size(), 1);
    const auto info = sv::audioin::info (made[0]);
    const auto source = sv::audioin::info (juce::File (p.song.getStatus().trackInfos[1].file));
    EXPECT_EQ (info.channels, 2);
    // Equal frame counts keep the double lined up with the vocal from start to end.
    EXPECT_EQ (info.frames, source.frames);
}

TEST_F (HubStack, AVocalThatCantBeReadOrASongWithNoRoomSaysSo)
{
    openStackSong ("hub stack failures");
    const auto broken = folder.getChildFile ("broken.wav");
    // The file exists, so the attempt gets as far as the worker and fails while reading.
    ASSERT_TRUE (broken.replaceWithText ("RIFF but nothing a reader takes"));
    followWith ([broken] (sv::song::job::Status& s) { s.trackInfos[1].file = broken.getFullPathName(); });

    VocalsHub hub (context, theme);
    // Track numbers outside the list return before the status is set or any work is launched.
    hub.makeStack (-1, 1);
    hub.makeStack (99, 1);
    EXPECT_TRUE (hub.status.isEmpty()) << "no such track: nothing";
    EXPECT_EQ (context.calls.count ("launchCounted"), 0);

    hub.makeStack (1, 3);
    // A failed read still ends in stackMade, which clears the flag; otherwise the hub would refuse
    // every later stack.
    ASSERT_TRUE (pumpUntil ([&] { return hub.calls.count ("stackMade") > 0; }));
    EXPECT_EQ (hub.status, "Couldn't make the harmony below, lead");
    EXPECT_FALSE (hub.stacking->load());
    EXPECT_EQ (context.calls.count ("addSungVocal"), 0);

    // Sixteen tracks: nothing is sung at all.
    followWith ([] (sv::song::job::Status& s) { s.trackInfos.resize (16, s.trackInfos[1]); });
    hub.makeStack (1, 1);
    EXPECT_EQ (hub.status, "the song is full: remove a track first");
    // The one launch is the unreadable vocal's: the full song was refused before any worker
    // started.
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);
    EXPECT_FALSE (hub.stacking->load());
}

TEST_F (HubStack, ACompletionThatFindsTheSongFullAddsNothing)
{
    openStackSong ("hub stack fills");
    // The song fills up while the stack is sung.
    context.exportStatus = [this]
    {
        auto s = p.song.getStatus();
        // Only exportStatus shows sixteen tracks. The follow status still has room, so makeStack
        // starts the work and the refusal has to come from the completion.
        s.trackInfos.resize (16, s.trackInfos[1]);
        return s;
    };
    VocalsHub hub (context, theme);
    hub.makeStack (1, 1);
    ASSERT_TRUE (pumpUntil ([&] { return hub.calls.count ("stackMade") > 0; }));
    EXPECT_EQ (hub.status, "the song is full: remove a track first");
    EXPECT_EQ (context.calls.count ("addSungVocal"), 0);
}
} // namespace
