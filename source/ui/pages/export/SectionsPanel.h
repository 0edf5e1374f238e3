#pragma once

// The list of the song's sections and the bar each starts on, over the whole editor, for hosts that
// cannot take markers from a file. A stand-in so far: it closes on Escape or a click, paints its
// name and records the calls made on it. Message thread.

#include "ui/pages/common/CallLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class SectionsPanel : public juce::Component
{
public:
    /** sections: per section in song order, its display name and its first bar counting from 1. */
    SectionsPanel (std::vector<std::pair<juce::String, int>> sections, juce::String dawName, std::function<void()> onClose);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    std::vector<std::pair<juce::String, int>> sections;
    juce::String dawName; // "FL Studio" or "Bitwig"
    std::function<void()> onClose;

    sv::ui::CallLog calls;
};
