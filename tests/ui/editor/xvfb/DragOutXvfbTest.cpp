// The drag-out row and the sections panel on a real display (run under Xvfb): the pills lit by an open
// song on the write page, then the sections panel that FL Studio's locators pill opens, focused over
// the editor. PNG snaps kept in the build tree's ui-check/dragout.

#include "../../support/OnScreen.h"
#include "plugin/PluginSong.h"
#include "plugin/ProcessorPeers.h"
#include "ui/SkyvendaleEditor.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

void snap (juce::Component& c, const juce::String& name)
{
    ASSERT_TRUE (svtest::onscreen::snapToFile (c, juce::File (SV_UI_CHECK_DIR).getChildFile ("dragout"), name)) << name;
}

TEST (DragOutOnScreen, ThePillRowAndTheSectionsPanelShow)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    auto song = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("dragout-screen"), { { "keys" }, { "drums", 4 } },
                                        { { "intro", 0, 4, 0.3f }, { "verse", 4, 8, 0.5f }, { "chorus", 12, 8, 0.9f } });
    svtest::openIn (p, song);
    {
        SkyvendaleEditor editor (p);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.setPage (sv::ui::Page::write);
        editor.handOff.setHost (sv::ui::Host::flStudio);
        pump (300);
        for (auto& pill : editor.handOff.pills)
            EXPECT_TRUE (pill.isShowing()) << pill.label;
        EXPECT_TRUE (editor.handOff.pills[HandOffRow::dragMidiPill].isActive());
        snap (editor, "pills");

        const auto before = editor.createComponentSnapshot (editor.getLocalBounds());
        editor.handOff.pills[HandOffRow::locatorsPill].onClick();
        pump (100);
        ASSERT_NE (editor.handOff.sectionsPanel, nullptr);
        auto& panel = *editor.handOff.sectionsPanel;
        EXPECT_TRUE (panel.isShowing());
        EXPECT_TRUE (panel.hasKeyboardFocus (false));
        const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
        for (const auto at : { juce::Point<int> (60, 700), juce::Point<int> (1000, 160) }) // beside the card
            EXPECT_LT (shot.getPixelAt (at.x, at.y).getBrightness(), before.getPixelAt (at.x, at.y).getBrightness() + 0.001f)
                << "the editor dimmed at " << at.toString();
        const auto card = SectionsPanel::cardFor (editor.getWidth(), editor.getHeight(), 3).card;
        EXPECT_NE (shot.getPixelAt (card.getX() + 40, card.getBottom() - 40), before.getPixelAt (card.getX() + 40, card.getBottom() - 40))
            << "the card over the editor";
        snap (editor, "sections");

        editor.removeFromDesktop();
        pump (50);
    }
    host.destroy();
}
} // namespace
