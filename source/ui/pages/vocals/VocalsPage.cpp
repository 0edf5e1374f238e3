/*
 * Sends tab picks to the navigator and, each time the page is shown or hidden, decides whether the
 * tab switch and the hub are visible.
 */
#include "ui/pages/vocals/VocalsPage.h"

VocalsPage::VocalsPage (sv::ui::PageContext& c, const sv::ui::Theme*& theme)
    : Page (c), hub (c, theme), tabs (
                                    { "Your vocals", "Draw & sing", "Create with AI" }, [this] { return sv::ui::tabNumber (tab); },
                                    [this] (int t) { context.navigator().showVocalTab (static_cast<sv::ui::VocalTab> (t)); }, theme)
{
    setInterceptsMouseClicks (false, true);
    addChildComponent (hub);
    addChildComponent (tabs);
}

void VocalsPage::shown (bool isShown)
{
    const bool voice = context.voiceOn();
    // Reset before the hub's visibility is worked out below, which depends on the tab.
    if (!voice)
        tab = sv::ui::VocalTab::yourVocals;
    tabs.setVisible (isShown && voice);
    hub.setVisible (isShown && tab == sv::ui::VocalTab::yourVocals);
}
