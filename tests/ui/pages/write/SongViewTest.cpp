// The section view's own work (following the song's sections, the AI layer run it asks for) and the
// AI layer popup's sources.

#include "ui/pages/PageFixture.h"

#include "ui/pages/write/LayerPopup.h"
#include "ui/pages/write/SongView.h"

#include <set>

namespace
{
using svtest::PageTest;

TEST_F (PageTest, TheSectionViewFollowsTheSongAndRunsItsAiLayerOverOneRun)
{
    SongView view (context);
    const auto runs = [&]
    {
        std::vector<std::pair<int, int>> found;
        for (const auto& args : argsOf ("openAiLayer"))
            found.push_back ({ args.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                               args.fromFirstOccurrenceOf (", ", false, false).getIntValue() });
        return found;
    };
    view.aiLayerClicked();
    EXPECT_TRUE (runs().empty()) << "no sections yet";

    openSong ("ai-layer");
    view.aiLayerButton.setVisible (true);
    view.refresh (tick());
    ASSERT_EQ (view.shape.size(), 3u);
    EXPECT_EQ (view.shownName (2), "verse");
    EXPECT_EQ (view.shape[1].bars, 4);
    EXPECT_FALSE (view.aiLayerButton.isVisible()) << "refresh hides the AI layer button";

    struct Case
    {
        std::set<int> picked;
        int selected;
        bool edited, rebuilding;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        { {}, -1, false, false, { { 0, 3 } } },      // nothing picked: the whole song
        { {}, 1, false, false, { { 1, 1 } } },       // the section last clicked
        { { 0, 2 }, 1, false, false, { { 0, 3 } } }, // picked: lowest to highest
        { { 2 }, 0, false, false, { { 2, 1 } } },
        { { 1 }, -1, true, false, {} }, // a rearrangement waits to be sent
        { { 1 }, -1, false, true, {} }, // or to be applied
    };
    for (const auto& c : cases)
    {
        context.calls.clear();
        view.picked = c.picked;
        view.selected = c.selected;
        view.edited = c.edited;
        view.rebuilding = c.rebuilding;
        view.aiLayerButton.triggerClick();
        host.pumpMessages (5);
        EXPECT_EQ (runs(), c.expected);
    }
}

TEST_F (PageTest, TheLayerPopupOffersTheMelodicTracksAndPrefersKeys)
{
    openSong ("popup");
    sv::ai::LayerPopup popup (context, theme, 0, 3, nullptr);
    ASSERT_EQ (popup.notesSource.getNumItems(), 3);
    EXPECT_EQ (popup.notesSource.getItemText (0), "a new part, written on your chords (in key)");
    EXPECT_EQ (popup.notesSource.getItemText (1), "the notes of Keys");
    EXPECT_EQ (popup.notesSource.getItemText (2), "the melody you sang in vocal (lead)");
    EXPECT_EQ (popup.notesSource.getItemId (2), 101);
    EXPECT_EQ (popup.notesSource.getSelectedId(), 100) << "the keys track is picked first";
    EXPECT_EQ (popup.calls.last ("setMode"), "0");
}
} // namespace
