// The vocals page on its own: its tabs show only with the voice features, the hub only on its tab,
// and a tab pick goes through the navigator.

#include "ui/pages/PageFixture.h"

#include "ui/pages/vocals/VocalsPage.h"

namespace
{
using sv::ui::VocalTab;
using svtest::PageTest;

TEST_F (PageTest, TheVocalTabsShowWithTheVoiceFeaturesAndTheHubOnItsTab)
{
    VocalsPage vocals (context, theme);
    const struct
    {
        bool voice, onPage;
        VocalTab tab;
        bool tabs, hub;
        VocalTab after;
    } cases[] = {
        { false, true, VocalTab::drawSing, false, true, VocalTab::yourVocals }, // voice off: back on "Your vocals"
        { true, true, VocalTab::drawSing, true, false, VocalTab::drawSing },
        { true, true, VocalTab::yourVocals, true, true, VocalTab::yourVocals },
        { true, false, VocalTab::yourVocals, false, false, VocalTab::yourVocals },
        { false, false, VocalTab::createWithAi, false, false, VocalTab::yourVocals },
    };
    for (const auto& c : cases)
    {
        context.voice = c.voice;
        vocals.tab = c.tab;
        vocals.shown (c.onPage);
        const auto what = std::string (c.voice ? "voice" : "no voice") + (c.onPage ? " shown" : " hidden");
        EXPECT_EQ (vocals.tabs.isVisible(), c.tabs) << what;
        EXPECT_EQ (vocals.hub.isVisible(), c.hub) << what;
        EXPECT_EQ (vocals.tab, c.after) << what;
    }
}

TEST_F (PageTest, AVocalTabPickGoesThroughTheNavigator)
{
    VocalsPage vocals (context, theme);
    vocals.tabs.onPick (1);
    EXPECT_EQ (argsOf ("showVocalTab").joinIntoString ("|"), "1");
    EXPECT_EQ (vocals.tab, VocalTab::yourVocals) << "the navigator, not the page, moves the tab";
}
} // namespace
