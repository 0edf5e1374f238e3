#pragma once

// The export panel over the whole editor: the mix, the stems or the MIDI out to a folder. A stand-in
// so far: it closes on its Cancel button, paints its name and records the calls made on it. Message
// thread.

#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ExportPanel : public juce::Component
{
public:
    ExportPanel (sv::ui::PageContext& context, std::function<void()> onClose);

    void paint (juce::Graphics& g) override;
    void resized() override;

    sv::ui::PageContext& context;
    std::function<void()> onClose; // the owner removes the panel (never inside this call)
    juce::TextButton exportButton{ "Choose a folder and export" }, cancelButton{ "Cancel" };

    sv::ui::CallLog calls;
};
