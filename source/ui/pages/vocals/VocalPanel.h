#pragma once

// A vocal track's chain panel over the whole editor. A stand-in so far: it closes on a click, paints
// its name and records the calls made on it. Its owner deletes it. Message thread.

#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VocalPanel : public juce::Component
{
public:
    VocalPanel (sv::ui::PageContext& context, int track, std::function<void()> onClose);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    sv::ui::PageContext& context;
    int track;
    std::function<void()> onClose; // the owner removes the panel (never inside this call)

    sv::ui::CallLog calls;
};
