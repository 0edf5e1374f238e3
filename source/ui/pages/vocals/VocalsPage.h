#pragma once

// The VOCALS page as one component: its tab switch (shown while the voice features are on), which
// tab is open, and the hub of the "Your vocals" tab. The other tabs, Draw & sing and the voice page,
// are pages of their own that the editor shows by the open tab. It spans its parent and takes no
// clicks of its own, so its pieces sit where the editor lays them out. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/vocals/VocalsHub.h"
#include "ui/widgets/Segmented.h"

class VocalsPage : public sv::ui::pages::Page
{
public:
    VocalsPage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** The page switch: the tabs show while the voice features are on, the hub on its own tab; with
        the voice features off the page is back on "Your vocals". */
    void shown (bool isShown) override;

    sv::ui::VocalTab tab = sv::ui::VocalTab::yourVocals;
    VocalsHub hub;
    Segmented tabs; // a pick goes through the navigator, which shows the page on that tab
};
