// The studio header: its rules (the master section's texts, the take buttons) and the header on a
// fake context: the master box's choices, the master section's refresh and "mix takes".

#include "ui/pages/PageFixture.h"

#include "ui/pages/studio/StudioHeader.h"
#include "ui/pages/studio/StudioHeaderRules.h"

namespace
{
using svtest::PageTest;
namespace studio = sv::ui::studio;

TEST (StudioHeaderRules, MasterTexts)
{
    // The first three fields go in, the rest is expected. The toggle is shown for a target of 0 or
    // more and lit when comparing too, while its text follows the comparison alone.
    const struct
    {
        bool busy;
        int target;
        bool compare;
        const char* label;
        const char* pill;
        const char* after;
        bool shown, on;
    } masters[] = {
        { false, -1, false, "", "drag mix", "before", false, false },
        { false, -1, true, "", "drag mix", "after", false, false }, // no target: untoggled even comparing
        { true, -1, true, "MASTERING YOUR MIX...", "drag mix", "after", false, false },
        { true, 2, false, "MASTERING YOUR MIX...", "drag mix", "before", true, false },
        { false, 0, false, "-14 LUFS, PEAK -1 DB", "drag mix", "before", true, false },
        { false, 4, true, "-14 LUFS, PEAK -1 DB", "drag master", "after", true, true },
    };
    for (const auto& m : masters)
    {
        // The measured text is the same for each row; it appears in capitals when there is a
        // target and no master is being made.
        const auto t = studio::masterTexts (m.busy, m.target, m.compare, "-14 LUFS, peak -1 dB");
        // Names the row in a failure message, for example "2 busy", as the loop gives no other
        // clue.
        const auto what = juce::String (m.target) + (m.busy ? " busy" : "") + (m.compare ? " compare" : "");
        EXPECT_EQ (t.label, m.label) << what;
        EXPECT_EQ (t.mixPill, m.pill) << what;
        EXPECT_EQ (t.afterText, m.after) << what;
        EXPECT_EQ (t.afterShown, m.shown) << what;
        EXPECT_EQ (t.afterOn, m.on) << what;
    }
    EXPECT_EQ (studio::masterItem ("Spotify", -14), "Master: Spotify (-14 LUFS)");
}

TEST (StudioHeaderRules, TakeButtons)
{
    // Here n is the number of takes and t the index of the open one. Buttons are shown on the
    // write page from two takes up, one per take, but the lit one follows t on other pages too,
    // and -1 lights none.
    const struct
    {
        sv::ui::Page page;
        int n, t;
        bool shown;
        std::array<bool, 3> visible, on;
    } cases[] = {
        { sv::ui::Page::write, 2, 1, true, { true, true, false }, { false, true, false } },
        { sv::ui::Page::write, 3, 2, true, { true, true, true }, { false, false, true } },
        { sv::ui::Page::write, 1, 0, false, { false, false, false }, { true, false, false } },
        { sv::ui::Page::studio, 3, 0, false, { false, false, false }, { true, false, false } },
        { sv::ui::Page::write, 0, -1, false, { false, false, false }, { false, false, false } },
        { sv::ui::Page::sound, 2, 1, false, { false, false, false }, { false, true, false } },
    };
    for (const auto& c : cases)
    {
        const auto b = studio::takeButtons (c.page, c.n, c.t);
        const auto page = sv::ui::pageNumber (c.page);
        EXPECT_EQ (b.shown, c.shown) << page << " " << c.n;
        EXPECT_EQ (b.visible, c.visible) << page << " " << c.n;
        EXPECT_EQ (b.on, c.on) << page << " " << c.n;
    }
}

TEST_F (PageTest, TheMasterBoxAsksTheContextAndGoesBackWhenRefused)
{
    // Set before the header is made, because the constructor reads it. Item ids are the preset
    // plus 2: preset 1 is id 3, and "off", preset -1, is id 1.
    context.master.preset = 1;
    studio::StudioHeader header (context, theme);
    EXPECT_EQ (header.masterBox.getSelectedId(), 3) << "the box starts on the preset in use";

    context.refuseMaster = true; // no song open, or a master being made
    // The synchronous notification runs the box's handler before the call returns, so the result
    // can be checked on the next line. Id 5 asks for preset 3.
    header.masterBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (argsOf ("startMaster"), juce::StringArray ({ "3" }));
    // The box had already moved to 5, so the header has to set it back itself.
    EXPECT_EQ (header.masterBox.getSelectedId(), 3) << "back on the target in use";

    context.refuseMaster = false;
    header.masterBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (context.master.preset, 4);
    EXPECT_EQ (header.masterBox.getSelectedId(), 6);
    header.masterBox.setSelectedId (1, juce::sendNotificationSync); // "off" is never refused
    EXPECT_EQ (context.master.preset, -1);
    EXPECT_EQ (header.masterBox.getSelectedId(), 1);

    header.afterButton.triggerClick();
    // triggerClick posts a message and does not click at once, so the count is right only after
    // the message loop has run.
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_EQ (context.calls.count ("toggleMasterCompare"), 1);
    header.aiLayerButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_EQ (context.calls.count ("openAiLayerOnPicked"), 1);
}

TEST_F (PageTest, TheMasterSectionFollowsTheContextsMasterState)
{
    studio::StudioHeader header (context, theme);
    header.shown (true);
    EXPECT_TRUE (header.masterBox.isVisible());
    EXPECT_FALSE (header.afterButton.isVisible()) << "no target";

    // Busy and comparing on target 2. Being busy wins over the measured text, which appears in
    // capitals once busy is cleared below.
    context.master = { 2, true, true, "-16 lufs", 0 };
    header.refresh (tick());
    EXPECT_EQ (header.masterLabel.getText(), "MASTERING YOUR MIX...");
    context.master.busy = false;
    context.peaks = { 0.25f, 0.5f };
    header.refresh (tick());
    EXPECT_EQ (header.masterLabel.getText(), "-16 LUFS");
    EXPECT_EQ (header.mixPillText(), "drag master");
    EXPECT_TRUE (header.afterButton.isVisible() && header.afterButton.getToggleState());
    EXPECT_FLOAT_EQ (header.lastPeaks().right, 0.5f);
    EXPECT_FLOAT_EQ (header.masterMeter.left.level, 0.25f);

    // A new song switched mastering off: the box goes to "off" once, without asking the context.
    header.masterBox.setSelectedId (4, juce::dontSendNotification);
    // A raised reset count tells the header that mastering was switched off. The header compares
    // it with the count it last saw.
    context.master.resets = 1;
    header.refresh (tick());
    EXPECT_EQ (header.masterBox.getSelectedId(), 1);
    header.masterBox.setSelectedId (4, juce::dontSendNotification);
    // The count is still 1, so this refresh must not reset the box again, or the user's new choice
    // would be undone on each tick.
    header.refresh (tick());
    EXPECT_EQ (header.masterBox.getSelectedId(), 4);
    // The box was changed without notification throughout, so a start here would have come from
    // the reset itself.
    EXPECT_EQ (context.calls.count ("startMaster"), 0);

    header.shown (false);
    EXPECT_FALSE (header.masterBox.isVisible() || header.afterButton.isVisible() || header.keyBox.isVisible());
}

TEST_F (PageTest, MixTakesReadsOnceAtATimeAndATakeButtonAsksTheContext)
{
    openSong ("header takes");
    studio::StudioHeader header (context, theme);
    context.follow = nullptr;
    // A copy of the open song's status, whose takes are then replaced. The two empty files serve
    // for their number, not their content.
    context.shownStatus = p.song.getStatus();
    context.shownStatus.takes = { juce::File(), juce::File() };
    context.shownStatus.takeIndex = 0;

    header.mixTakes();
    // The flag is up as soon as the call returns, and the reading ends later through the message
    // loop; the second call falls into that gap.
    EXPECT_TRUE (header.mixTakesReading);
    header.mixTakes(); // a click while it reads does nothing
    EXPECT_EQ (context.calls.count ("readTakeFolders"), 1);
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_FALSE (header.mixTakesReading);
    // Stops the test before the first submenu is read. Titles count takes from one, so index 1
    // reads "from take 2".
    ASSERT_EQ (header.mixTakesModel.submenus.size(), 1u) << "take 1 is open: only take 2";
    EXPECT_EQ (header.mixTakesModel.submenus[0].title, "from take 2");

    header.listenToTake (1);
    // The context gets the index counted from zero, so 1 opens the second take.
    EXPECT_EQ (argsOf ("openTake"), juce::StringArray ({ "1" }));
}
} // namespace
