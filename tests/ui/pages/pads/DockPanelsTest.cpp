// What the track editor dock does for the pad panels: its four tool buttons ask the navigator for
// their panels on the open track, and while the drum pads panel is open the dock leaves the pad hits
// (and the keyboard) to it.

#include "ui/pages/PageFixture.h"
#include "ui/pages/track/TrackEditor.h"

namespace
{
using Panel = sv::ui::Navigator::TrackPanel;
using DockPanels = svtest::PageTest;

TEST_F (DockPanels, TheDocksToolButtonsOpenTheirPanelsOnTheOpenTrack)
{
    TrackEditor dock (context, theme);
    dock.track = 3;
    const struct
    {
        juce::Button& button;
        Panel kind;
    } cases[] = { { dock.chainButton, Panel::vocalChain },
                  { dock.chopButton, Panel::chopPads },
                  { dock.tuneButton, Panel::autoTune },
                  { dock.padsButton, Panel::drumPads } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.button.onClick != nullptr) << c.button.getButtonText();
        c.button.onClick();
        EXPECT_EQ (context.calls.last ("openTrackPanel"), juce::String ((int) c.kind) + ", 3") << c.button.getButtonText();
    }
}

TEST_F (DockPanels, TheDockLeavesThePadHitsToAnOpenDrumPadsPanel)
{
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("dock-pads"),
                                     { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } }, { { "verse", 0, 4, 0.5f } });
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.setVisible (true);
    dock.select (1);

    const int claim = context.claimDrumPads();
    context.padHits = { { 38, 0.8f, 1.0, false } };
    dock.refresh (tick());
    EXPECT_EQ (context.padHits.size(), 1u) << "the panel is the list's one reader";

    context.releaseDrumPads (claim);
    dock.refresh (tick());
    EXPECT_TRUE (context.padHits.empty()) << "the drum grid reads them again";
}
} // namespace
