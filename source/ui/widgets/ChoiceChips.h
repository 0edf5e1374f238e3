#pragma once

// A row of chips over a choice parameter, after the caption "STYLE" (the write page's song style).
// Message thread.

#include "ui/look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class ChoiceChips : public juce::Component
{
public:
    /** param may be null: only the caption draws and clicks do nothing. */
    ChoiceChips (juce::RangedAudioParameter* param, const sv::ui::Theme*& theme);

    /** Chip i's rect in the component; empty when there is no such chip. */
    juce::Rectangle<float> chip (int i) const;

    /** The chip labels: the parameter's choices in upper case. */
    juce::StringArray labels() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::RangedAudioParameter* param;
    const sv::ui::Theme*& theme;

private:
    // A choice parameter's choices never change: their labels and widths are measured once.
    juce::StringArray chipLabels;
    std::vector<float> chipWidths;
};
