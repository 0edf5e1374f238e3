#pragma once

// Browses the processor's built-in programs: arrows step and wrap round, the middle opens a menu of
// them all. Only the framework's program interface is used, so any processor will do. Message thread.

#include "ui/look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PresetBrowser : public juce::Component
{
public:
    PresetBrowser (juce::AudioProcessor& processor, const sv::ui::Theme*& theme);

    /** The program menu: item i + 1 per program, the current one ticked. */
    juce::PopupMenu menu() const;

    /** What a closed menu does with its result: id r >= 1 selects program r - 1, 0 nothing. */
    void pick (int result);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioProcessor& processor;
    const sv::ui::Theme*& theme;

private:
    /** The current program, kept inside 0..count-1. */
    int currentOf (int count) const;
};
