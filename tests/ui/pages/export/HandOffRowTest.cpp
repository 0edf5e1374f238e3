// The hand-off row on its own: the locators pill names the host the context reports, the pills and
// their dots show only with the page, the marker list answers from a cache a counted worker keeps,
// the mix pill's label follows the master, and the sections panel opens, is replaced and closes.

#include "ui/pages/PageFixture.h"

#include "ui/pages/export/HandOffRow.h"

#include <atomic>

namespace
{
using svtest::PageTest;

TEST_F (PageTest, TheLocatorsPillFollowsTheHostTheContextReports)
{
    context.wrapper = juce::AudioProcessor::wrapperType_Standalone;
    HandOffRow standalone (context);
    EXPECT_TRUE (standalone.pills[HandOffRow::locatorsPill].getTooltip().contains ("Pro Tools"));
    EXPECT_FALSE (standalone.pills[HandOffRow::locatorsPill].onClick);
    EXPECT_TRUE (standalone.pills[HandOffRow::exportPill].onClick);
    EXPECT_TRUE (standalone.pills[HandOffRow::dragMidiPill].dragFiles);

    // A plug-in in a host the tests can't name: the general text.
    context.wrapper = juce::AudioProcessor::wrapperType_VST3;
    HandOffRow plugin (context);
    EXPECT_TRUE (plugin.pills[HandOffRow::locatorsPill].getTooltip().contains ("Drag it into your DAW"));
}

TEST_F (PageTest, ThePillsAndTheirDotsShowWithThePage)
{
    HandOffRow row (context);
    EXPECT_EQ (row.getNumChildComponents(), 9);
    for (const bool shown : { true, false, true })
    {
        row.shown (shown);
        for (auto& pill : row.pills)
            EXPECT_EQ (pill.isVisible(), shown) << pill.label;
        for (auto& dot : row.helpDots)
            EXPECT_EQ (dot.isVisible(), shown) << dot.title;
    }
    EXPECT_EQ (row.helpDots[2].title, "Locators");
}

struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("handoffrow");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

/** A row over a song status the test edits; the side's locator file is counted as it is made. */
class HandOffRowFiles : public PageTest
{
protected:
    TempFolder temp;
    juce::File locators = temp.dir.getChildFile ("Night Drive - locators.mid");
    sv::song::job::Status song;
    std::atomic<int> made{ 0 };
    juce::Component editor;

    void SetUp() override
    {
        PageTest::SetUp();
        song.songOpen = true;
        song.song.title = "Night Drive";
        song.rendered.folder = temp.dir;
        song.song.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 8, 0.5f } };
        context.follow = [this] { return song; };
        context.exportStatus = [this] { return song; };
        context.exportFile = [this] (const juce::String& name)
        {
            if (name != "locatorsMidi")
                return juce::File();
            ++made;
            locators.replaceWithText ("MThd");
            return locators;
        };
        editor.setSize (1120, 760);
        context.panelHost = &editor;
    }

    /** A tick of the poll with the row on screen. */
    void tick (HandOffRow& row)
    {
        row.shown (true);
        row.refresh ({ context.status(), 0 });
    }

    bool settle (HandOffRow& row)
    {
        for (int i = 0; i < 2000 && (row.markersMaking || context.backgroundJobs() > 0); ++i)
            host.pumpMessages (5);
        return !row.markersMaking && context.backgroundJobs() == 0;
    }
};

TEST_F (HandOffRowFiles, TheLocatorsListAnswersFromACacheAWorkerRefreshesWhenTheSongMoves)
{
    HandOffRow row (context);
    auto& pill = row.pills[HandOffRow::locatorsPill];
    EXPECT_TRUE (pill.files().isEmpty()) << "nothing made before the first tick";

    tick (row);
    ASSERT_TRUE (settle (row));
    EXPECT_EQ (pill.files(), juce::StringArray (locators.getFullPathName()));
    EXPECT_EQ (made.load(), 1);
    for (int i = 0; i < 20; ++i)
    {
        pill.files();
        tick (row);
    }
    EXPECT_EQ (made.load(), 1) << "paints and steady ticks never ask again";
    EXPECT_EQ (argsOf ("launchCounted").size(), 1);

    ++song.songVersion; // an edit
    tick (row);
    ASSERT_TRUE (settle (row));
    EXPECT_EQ (made.load(), 2);
    context.rate = 44100.0; // the device changed
    tick (row);
    ASSERT_TRUE (settle (row));
    EXPECT_EQ (made.load(), 3);

    // A drag with a stale cache makes the file at once, and one whose file went away does too.
    ++song.songVersion;
    EXPECT_EQ (pill.dragFiles(), juce::StringArray (locators.getFullPathName()));
    EXPECT_EQ (made.load(), 4);
    EXPECT_EQ (pill.dragFiles(), juce::StringArray (locators.getFullPathName()));
    EXPECT_EQ (made.load(), 4) << "a fresh cache is dragged as it stands";
    locators.deleteFile();
    EXPECT_EQ (pill.dragFiles(), juce::StringArray (locators.getFullPathName()));
    EXPECT_EQ (made.load(), 5);

    // Hidden behind the studio, an edit waits for the row to show again.
    ++song.songVersion;
    row.shown (false);
    row.refresh ({ context.status(), 0 });
    EXPECT_EQ (argsOf ("launchCounted").size(), 3);
    tick (row);
    ASSERT_TRUE (settle (row));
    EXPECT_EQ (argsOf ("launchCounted").size(), 4);

    song.songOpen = false;
    tick (row);
    EXPECT_TRUE (pill.files().isEmpty()) << "closing the song empties the list with no worker";
    EXPECT_EQ (context.backgroundJobs(), 0);
}

TEST_F (HandOffRowFiles, TheMixPillsLabelFollowsTheMasterOnEveryTick)
{
    HandOffRow row (context);
    for (const bool on : { true, false, true })
    {
        context.exportMasterOn = on;
        tick (row);
        EXPECT_EQ (row.pills[HandOffRow::dragMixPill].label, on ? "drag master" : "drag mix");
    }
    settle (row);
}

TEST_F (HandOffRowFiles, BitwigMakesNoFileAndItsClickListsTheSections)
{
    HandOffRow row (context);
    row.setHost (sv::ui::Host::bitwigStudio);
    auto& pill = row.pills[HandOffRow::locatorsPill];
    tick (row);
    EXPECT_EQ (argsOf ("launchCounted").size(), 0);
    EXPECT_TRUE (pill.files().isEmpty());
    EXPECT_TRUE (pill.getTooltip().contains ("can't import them"));

    ASSERT_TRUE (pill.onClick);
    pill.onClick();
    ASSERT_NE (row.sectionsPanel, nullptr);
    auto* first = row.sectionsPanel.get();
    EXPECT_EQ (first->getParentComponent(), &editor);
    EXPECT_EQ (first->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (first->dawName, "Bitwig");
    EXPECT_EQ (first->sections, (std::vector<std::pair<juce::String, int>>{ { "Intro", 1 }, { "Verse", 9 } }));

    // The first panel's close, posted after a second panel took the slot, leaves the second be.
    first->onClose();
    row.setHost (sv::ui::Host::flStudio);
    row.showSectionBars();
    auto* second = row.sectionsPanel.get();
    EXPECT_EQ (second->dawName, "FL Studio");
    EXPECT_EQ (editor.getNumChildComponents(), 1) << "the panel it replaced is gone";
    host.pumpMessages (20);
    EXPECT_EQ (row.sectionsPanel.get(), second);

    EXPECT_TRUE (second->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (row.sectionsPanel.get(), second) << "never destroyed inside its own handler";
    for (int i = 0; i < 100 && row.sectionsPanel != nullptr; ++i)
        host.pumpMessages (5);
    EXPECT_EQ (row.sectionsPanel, nullptr);
    settle (row);
}

TEST_F (HandOffRowFiles, NoSectionsOpenNoPanel)
{
    HandOffRow row (context);
    row.setHost (sv::ui::Host::flStudio);
    song.song.sections.clear();
    row.pills[HandOffRow::locatorsPill].onClick();
    EXPECT_EQ (row.sectionsPanel, nullptr);
    song.songOpen = false;
    row.showSectionBars();
    EXPECT_EQ (row.sectionsPanel, nullptr);
}
TEST_F (HandOffRowFiles, AListMadeForTheHostBeforeIsDropped)
{
    std::function<void()> held;
    context.launcher = [&held] (std::function<void()> run)
    {
        held = std::move (run);
        return true;
    };
    HandOffRow row (context);
    tick (row);
    ASSERT_TRUE (held) << "the standalone's locator file is asked for";
    row.setHost (sv::ui::Host::bitwigStudio);
    held(); // the worker ends after the host changed
    host.pumpMessages (20);
    EXPECT_TRUE (row.pills[HandOffRow::locatorsPill].files().isEmpty());
    EXPECT_FALSE (row.markersMaking);
}
} // namespace
