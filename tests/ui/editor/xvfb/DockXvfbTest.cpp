// The studio dock on a real display (run under Xvfb): an editor in a desktop window over a small
// song, "Effects" clicked twice and each dock tab picked, a PNG snap after each step (kept in the
// build tree's ui-check/dock to look at) and what each step shows on screen.

#include "../../support/OnScreen.h"
#include "plugin/PluginSong.h"
#include "ui/SkyvendaleEditor.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

void snap (juce::Component& c, const juce::String& name)
{
    ASSERT_TRUE (svtest::onscreen::snapToFile (c, juce::File (SV_UI_CHECK_DIR).getChildFile ("dock"), name)) << name;
}

TEST (DockOnScreen, EffectsTwiceLeavesTheBrowserClosedAndEachTabShowsItsView)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    svtest::openIn (p, svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("dock-screen"), { { "drums", 4 }, { "keys", 1 } }));
    {
        SkyvendaleEditor editor (p);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        pump (200); // the poll takes its status copy
        editor.setPage (sv::ui::Page::studio);
        pump (100);
        snap (editor, "studio");

        editor.dock.effectsButton.triggerClick(); // a click as the button gets it, through the message loop
        pump (100);
        EXPECT_TRUE (editor.dock.browserOpen);
        snap (editor, "effects-once");
        editor.dock.effectsButton.triggerClick();
        pump (100);
        EXPECT_FALSE (editor.dock.browserOpen);
        EXPECT_FALSE (static_cast<bool> (editor.dock.effectsButton.getProperties()["primary"]));
        snap (editor, "effects-twice");

        const struct
        {
            int tab;
            const char* name;
            juce::Component* shown;
        } tabs[] = { { 1, "tab-effects", &editor.dock.rack },
                     { 0, "tab-sample", &editor.dock.trackEditor },
                     { 2, "tab-grains", &editor.grainsPage } };
        for (const auto& t : tabs)
        {
            editor.dock.dockTabs.onPick (t.tab);
            pump (100);
            EXPECT_TRUE (t.shown->isShowing()) << t.name;
            snap (editor, t.name);
        }
        EXPECT_EQ (editor.page, sv::ui::Page::grains);
        EXPECT_EQ (editor.dock.currentDockTab(), sv::ui::tabNumber (sv::ui::DockTab::sample));
        editor.removeFromDesktop();
        pump (50);
    }
    host.destroy();
}
} // namespace
