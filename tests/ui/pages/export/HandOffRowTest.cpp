// The hand-off row on its own: the locators pill names the host the context reports, and the pills
// and their dots show only with the page.

#include "ui/pages/PageFixture.h"

#include "ui/pages/export/HandOffRow.h"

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
} // namespace
