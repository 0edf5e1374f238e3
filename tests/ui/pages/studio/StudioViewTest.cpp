// The studio's drop geometry, and its requests reaching the editor through the context.

#include "ui/pages/PageFixture.h"

#include "ui/pages/studio/StudioView.h"

namespace
{
using svtest::PageTest;

TEST_F (PageTest, StudioAnswersDropsWithAudioTracksAndBarsUnderX)
{
    openSong ("studio");
    StudioView studio (context);
    studio.setSize (1024 + 324, 400); // lanes 1024 px wide from x 310
    EXPECT_TRUE (studio.isAudioTrack (1));
    EXPECT_FALSE (studio.isAudioTrack (0));
    EXPECT_FALSE (studio.isAudioTrack (3)) << "\"vocal chops\" is a MIDI track";
    EXPECT_FALSE (studio.isAudioTrack (-1));
    EXPECT_FALSE (studio.isAudioTrack (4));
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0) << "the whole 12-bar song without a window";

    ArrView window;
    window.firstBar = 4;
    window.visibleBars = 4;
    studio.bars = &window;
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0);
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f), 4.0);

    studio.buildRows();
    EXPECT_EQ (studio.rows.size(), 4u);
    EXPECT_EQ (studio.rowOfTrack[2], 2);
}

TEST_F (PageTest, StudioRequestsGoThroughTheContext)
{
    StudioView studio (context);
    const struct
    {
        std::function<void()> act;
        const char* call;
        const char* args;
    } cases[] = {
        { [&] { studio.addEffect (2, "eq"); }, "addEffect", "2, eq" },
        { [&] { studio.openInDock (3); }, "openTrackInDock", "3" },
        { [&] { studio.pick (1); }, "pickTrack", "1" },
        { [&] { studio.openMaster(); }, "openMasterEffects", "" },
        { [&] { studio.openDrawn ("chorus take"); }, "openDrawnTake", "chorus take" },
        { [&] { studio.layerFromNotes (0); }, "openAiLayerForTrack", "0" },
        { [&] { studio.grainsToTrack(); }, "grainsToTrack", "" },
    };
    for (const auto& c : cases)
    {
        context.calls.clear();
        c.act();
        EXPECT_EQ (context.calls.lines(), juce::StringArray (juce::String (c.call) + " (" + c.args + ")")) << c.call;
    }

    studio.saveLaneHeight (56);
    EXPECT_EQ ((int) context.setting ("laneHeight", 0), 56);

    context.shownTrack = 3;
    context.masterShown = true;
    context.grainsLoaded = true;
    context.statusLine = "recording";
    context.lanes = { { 2.0, 8.0, "strings" } };
    EXPECT_EQ (studio.openTrack(), 3);
    EXPECT_TRUE (studio.isMasterOpen());
    EXPECT_TRUE (studio.hasGrainsSound());
    EXPECT_EQ (studio.statusText(), "recording");
    ASSERT_EQ (studio.ghosts().size(), 1u);
    EXPECT_EQ (studio.ghosts()[0].label, "strings");
}
} // namespace
