// The vocals hub's own rebuild and tick over the processor's song job: one row per vocal with the
// buttons its track earns, each acting on its own track, no rebuild while the vocals stay the same,
// and the tiles and the helper's chip without the voice features.

#include "ui/pages/PageFixture.h"

#include "ui/pages/vocals/VocalsHub.h"

namespace
{
using svtest::PageTest;

TEST_F (PageTest, TheHubFindsVocalsAndItsVoiceTilesNeedTheVoiceFeatures)
{
    openSong ("hub");
    VocalsHub hub (context, theme);
    EXPECT_EQ (hub.vocalTracks(), (std::vector<int>{ 1, 3 }));
    ASSERT_EQ (hub.tiles.size(), 6);
    EXPECT_EQ (hub.tiles[0]->title, "Draw & sing");
    EXPECT_EQ (hub.tiles[5]->title, "Hard-tune my vocal");

    const auto click = [&] (int tile)
    {
        auto* t = hub.tiles[tile];
        t->setSize (100, 60);
        t->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0, t, t,
                                      juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    };
    click (0);
    EXPECT_TRUE (argsOf ("showVocalTab").isEmpty());
    context.voice = true;
    click (0);
    click (1);
    click (2);
    EXPECT_EQ (argsOf ("showVocalTab"), (juce::StringArray{ "1", "2" })) << "Draw & sing, then Create with AI";
    EXPECT_EQ (hub.calls.count ("tile"), 4);
}

TEST_F (PageTest, TheHubBuildsARowPerVocalAndKeepsItWhileTheVocalsStay)
{
    openSong ("hub rows");
    VocalsHub hub (context, theme);
    hub.setSize (900, 600);
    hub.calls.clear();

    hub.rebuild();
    ASSERT_EQ (hub.rows.size(), 2u);
    EXPECT_EQ (hub.rows[0]->track, 1);
    EXPECT_EQ (hub.rows[1]->track, 3);
    EXPECT_TRUE (hub.rowsKey.endsWith ("1"));
    for (const auto& row : hub.rows)
    {
        EXPECT_EQ (row->chainButton.getParentComponent(), &hub);
        EXPECT_EQ (row->tuneButton.getParentComponent(), nullptr) << "untuned: no Auto-tune, not even hidden in the hub";
    }
    EXPECT_EQ (hub.rows[1]->padsButton.getParentComponent(), &hub);
    EXPECT_EQ (hub.rows[0]->padsButton.getParentComponent(), nullptr);

    hub.rows[0]->chainButton.onClick();
    hub.rows[1]->padsButton.onClick();
    hub.rows[1]->studioButton.onClick();
    hub.rows[0]->stackButton.onClick();
    EXPECT_EQ (hub.calls.lines().joinIntoString (" "), "rebuild () resized (900, 600) open (0, 1) open (1, 3) showStackMenu (1)");
    EXPECT_EQ (argsOf ("openTrackInStudio"), juce::StringArray ("3"));

    const auto* first = hub.rows[0].get();
    EXPECT_FALSE (hub.rebuild (p.song.getStatus()));
    EXPECT_EQ (hub.rows[0].get(), first);

    hub.tick();
    for (auto* tile : hub.tiles)
        EXPECT_TRUE (tile->isEnabled());
    EXPECT_FALSE (hub.chip.isVisible()) << "no voice features: never connected";
    EXPECT_FALSE (hub.getButton.isVisible() || hub.openButton.isVisible());
    EXPECT_EQ (context.calls.count ("wakeVoiceHelper"), 0) << "the helper is not asked for";
}
} // namespace
