#pragma once

// The sample-pack panel over the whole editor: which packs and folders the writer draws from. A
// stand-in so far: it keeps the rows the editor gives it, paints its name and records the calls made
// on it. Message thread.

#include "plugin/SkyvendaleProcessor.h"
#include "ui/look/Theme.h"
#include "ui/pages/CallLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SourcesPanel : public juce::Component
{
public:
    SourcesPanel (SkyvendaleProcessor& processor, const sv::ui::Theme*& theme);

    void paint (juce::Graphics& g) override;
    void resized() override;

    SkyvendaleProcessor& processor;
    const sv::ui::Theme*& theme;
    std::vector<SkyvendaleProcessor::SongJob::PackRow> rows; // set by the editor when it opens
    int firstRow = 0;                                        // the row drawn at the top; 0 = top

    sv::ui::CallLog calls;
};
