// The studio's add menu and track menu on a real display (run under Xvfb): the add menu opens at
// the add button, the track menu at the pressed head with its colour grid, and a release on a swatch
// closes the menu as the grid's item and colours the track. Snaps kept in the build tree's
// ui-check/editor-studio-menus to look at.

#include "../../support/OnScreen.h"
#include "plugin/PluginSong.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/studio/ColourGrid.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

/** The newest showing desktop window other than main (at most 5 s). */
juce::Component* waitForMenu (const juce::Component* main)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int waited = 0; waited < 5000; waited += 10)
    {
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != main && c->isShowing() && c->getHeight() > 20)
                return c;
        pump (10);
    }
    return nullptr;
}

void snap (juce::Component& c, const juce::String& name)
{
    EXPECT_TRUE (svtest::onscreen::snapToFile (c, juce::File (SV_UI_CHECK_DIR).getChildFile ("editor-studio-menus"), name)) << name;
}

TEST (StudioMenusOnScreen, TheAddMenuTheTrackMenuAndItsColourGridShowAndASwatchColoursTheTrack)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    auto song = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("studio-menus-screen"),
                                        { { "drums", 4 }, { "keys", 1 }, { "bass", 3 } });
    svtest::openIn (p, song);
    {
        SkyvendaleEditor editor (p);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.setPage (sv::ui::Page::studio);
        pump (300);
        auto& studio = editor.studio;
        ASSERT_TRUE (studio.isShowing());
        ASSERT_EQ (editor.polled.trackInfos.size(), 3u);

        // The add menu, right by the add button. Snapped at once: without a window manager nothing has
        // the focus, and an open menu soon closes itself.
        studio.showAddMenu();
        auto* add = waitForMenu (&editor);
        ASSERT_NE (add, nullptr);
        snap (*add, "add-menu");
        const auto button = studio.localAreaToGlobal (studio.addBounds (3)).toNearestInt();
        EXPECT_LT (std::abs (add->getScreenBounds().getX() - button.getX()), 200);
        EXPECT_GT (add->getHeight(), 400) << "the kinds, the MIDI submenu and the new writing";
        juce::PopupMenu::dismissAllActiveMenus();
        pump (200);

        // The track menu of the first track at its head, with the grid in it.
        studio.mouse = { 150.0f, studio.addBounds (0).getCentreY() };
        studio.showTrackMenu (0);
        auto* menu = waitForMenu (&editor);
        ASSERT_NE (menu, nullptr);
        auto* grid = dynamic_cast<sv::ui::studio::ColourGrid*> (studio.shownColourGrid.getComponent());
        ASSERT_NE (grid, nullptr);
        EXPECT_TRUE (grid->isShowing());
        EXPECT_EQ (grid->getWidth(), 324);
        EXPECT_GE (grid->getHeight(), 100);
        const auto swatch = sv::ui::studio::ColourGrid::swatchBox (0, 13).getCentre();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), swatch, {}, 1.0f, 0, 0, 0, 0, grid, grid, now, swatch,
                                  now, 1, false);
        grid->mouseMove (e);
        snap (*menu, "track-menu");
        grid->mouseUp (e);
        for (int waited = 0; waited < 3000 && p.song.getStatus().trackInfos[0].colour == 0; waited += 20)
            pump (20);
        EXPECT_EQ (p.song.getStatus().trackInfos[0].colour, 0xffd9d9d9u);
        pump (200);
        EXPECT_EQ (studio.shownColourGrid.getComponent(), nullptr) << "the menu closed with its grid";
        snap (editor, "coloured");
    }
    host.destroy();
}
} // namespace
