#pragma once

// The four colour-theme swatches of the editor's header. A click stores the theme in the processor (through its controls);
// the owner's onChange applies it and repaints. Message thread.

#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ThemeDots : public juce::Component
{
public:
    ThemeDots (sv::ui::ProcessorControls& controls, std::function<void()> onChange);

    /** The swatch under x: one every 22 px, clamped to the four themes. */
    static int indexAt (float x);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    sv::ui::ProcessorControls& controls;
    std::function<void()> onChange;
};
