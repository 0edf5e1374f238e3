// The write page's describe-it box on a real display (run under Xvfb), where it can take the keyboard
// focus: the frame the panel draws under it turns the accent while the box has the focus, and back.
// PNG snaps kept in the build tree's ui-check/write to look at.

#include "../../support/OnScreen.h"
#include "plugin/PluginSong.h"
#include "ui/SkyvendaleEditor.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

bool close (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST (SongPanelOnScreen, ThePromptsFrameTurnsTheAccentWhileTheBoxHasTheFocus)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    {
        SkyvendaleEditor editor (host.processor());
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        pump (200);
        auto& panel = editor.write.songPanel;
        ASSERT_TRUE (panel.isShowing());
        const auto& t = *panel.theme;
        // The frame's top edge half way along, and the frame's fill just under it.
        const auto box = panel.prompt.getBounds();
        const auto frameOf = [&]
        {
            const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
            return std::pair{ image.getPixelAt (box.getCentreX(), box.getY()), image.getPixelAt (box.getCentreX(), box.getY() + 4) };
        };

        panel.prompt.grabKeyboardFocus();
        pump (100);
        ASSERT_TRUE (panel.prompt.hasKeyboardFocus (true));
        auto [edge, fill] = frameOf();
        EXPECT_TRUE (close (edge, fill.overlaidWith (t.accent.withAlpha (0.8f)), 10))
            << edge.toDisplayString (true) << " over " << fill.toDisplayString (true);
        ASSERT_TRUE (svtest::onscreen::snapToFile (panel, juce::File (SV_UI_CHECK_DIR).getChildFile ("write"), "prompt-focused"));

        panel.prompt.onEscapeKey();
        pump (100);
        ASSERT_FALSE (panel.prompt.hasKeyboardFocus (true));
        std::tie (edge, fill) = frameOf();
        EXPECT_TRUE (close (edge, fill.overlaidWith (juce::Colours::white.withAlpha (0.14f)), 10))
            << edge.toDisplayString (true) << " over " << fill.toDisplayString (true);
        EXPECT_FALSE (close (edge, t.accent, 60)) << "no accent once the focus went";

        editor.removeFromDesktop();
        pump (50);
    }
    host.destroy();
}
} // namespace
