#pragma once

// A segmented switch fed by functions: the owner says which label is selected and what a pick means.
// Message thread.

#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Segmented : public juce::Component, public juce::SettableTooltipClient
{
public:
    Segmented (juce::StringArray labels, std::function<int()> current, std::function<void (int)> onPick, const sv::ui::Theme*& theme);

    /** The segment of count segments across width under x, clamped to the ends; -1 when there are no
        segments or no width. */
    static int indexAt (float x, float width, int count);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::StringArray labels;
    std::function<int()> current;
    std::function<void (int)> onPick;
    const sv::ui::Theme*& theme;
};
