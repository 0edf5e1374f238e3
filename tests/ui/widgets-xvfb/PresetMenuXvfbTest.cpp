// The program browser's menu on a real screen, run under Xvfb: every program in two columns, and a
// chosen item selecting its program through the asynchronous result.

#include "../support/OnScreen.h"
#include "../widgets/WidgetTestSupport.h"

#include "ui/widgets/PresetBrowser.h"

namespace
{
using svtest::onscreen::pump;

// Opens the browser's menu as a real desktop window and works it with keys, as a user would. The
// menu is found as the showing desktop component other than the test's own window, so no other
// window may be open when a test starts. Selections arrive through the message loop, and for that
// reason the tests pump before they look at the processor.
juce::Component* shownMenu (const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c != &besides)
            return c;
    return nullptr;
}

TEST (PresetMenuOnScreen, ThirtyProgramsInTwoColumnsAndItemFiveSelectsProgramFour)
{
    svtest::TestProcessor p ({}, 30);
    const sv::ui::Theme* theme = sv::ui::theme (0);
    juce::Component window;
    PresetBrowser browser (p, theme);
    window.setBounds (100, 100, 480, 80);
    browser.setBounds (10, 20, 456, 34);
    window.addAndMakeVisible (browser);
    window.addToDesktop (0);
    window.setVisible (true);
    pump (50);

    svtest::click (browser, 200.0f, 17.0f);
    auto* menu = shownMenu (window);
    ASSERT_NE (menu, nullptr);

    std::vector<juce::Component*> items;
    std::set<int> columns;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            // Visible leaves with some height are taken as the items; their distinct left edges
            // then give the number of columns.
            if (child->isVisible() && child->getHeight() > 0 && child->getNumChildComponents() == 0)
            {
                items.push_back (child);
                columns.insert (child->getX());
            }
            collect (*child);
        }
    };
    collect (*menu);
    EXPECT_EQ (items.size(), 30u);
    EXPECT_EQ (columns.size(), 2u);

    // The first press highlights the first item, so five presses reach item five, which is program
    // 4 counted from zero.
    for (int i = 0; i < 5; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump (200);
    EXPECT_EQ (p.current, 4);
    // Open menus are shared by the process, and one left behind would be found by the next test's
    // search.
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
}

TEST (PresetMenuOnScreen, ClosingTheBrowserWithItsMenuOpenLeavesTheProgramAlone)
{
    svtest::TestProcessor p ({}, 30);
    const sv::ui::Theme* theme = sv::ui::theme (0);
    juce::Component window;
    auto browser = std::make_unique<PresetBrowser> (p, theme);
    window.setBounds (100, 100, 480, 80);
    browser->setBounds (10, 20, 456, 34);
    window.addAndMakeVisible (*browser);
    window.addToDesktop (0);
    window.setVisible (true);
    pump (50);

    svtest::click (*browser, 200.0f, 17.0f);
    auto* menu = shownMenu (window);
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    browser.reset(); // the editor closed
    // The menu is looked up again because the earlier pointer may be dangling once the browser is
    // gone. Item two was highlighted, so a result that got through would select program 1.
    if (auto* still = shownMenu (window))
        still->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // a result for a browser that is gone
    pump (200);
    EXPECT_EQ (p.current, 0);
    EXPECT_EQ (shownMenu (window), nullptr);
}
} // namespace
