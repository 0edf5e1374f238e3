#pragma once

// The sample-pack panel over the whole editor: which packs and folders the writer draws from. A
// stand-in so far: it keeps the rows the editor gives it, paints its name and records the calls made
// on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SourcesPanel : public juce::Component
{
public:
    SourcesPanel (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    void paint (juce::Graphics& g) override;
    void resized() override;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    std::vector<sv::song::library::PackRow> rows; // set by the editor when it opens
    int firstRow = 0;                             // the row drawn at the top; 0 = top

    sv::ui::CallLog calls;
};
