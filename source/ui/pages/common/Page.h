#pragma once

// What every page is to the editor: a component on a PageContext that is told when it shows or hides
// (the page switch) and refreshed once a poll tick while it shows, with the tick's one status copy.
// Message thread.

#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui::pages
{
class Page : public juce::Component
{
public:
    explicit Page (PageContext& contextIn) : context (contextIn) {}

    /** The page switch showed or hid the page; sounds of a hidden page stop here. */
    virtual void shown (bool isShown) {}
    /** One poll tick while the page shows. */
    virtual void refresh (const Tick& tick) {}

    PageContext& context;
};
} // namespace sv::ui::pages
