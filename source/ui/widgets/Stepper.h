#pragma once

// Steps a stepped host parameter (the SOUND page's key and scale) with two arrows that wrap round.
// Message thread.

#include "ui/look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Stepper : public juce::Component
{
public:
    /** param may be null (a missing parameter): the frame and arrows draw and clicks do nothing. */
    Stepper (juce::RangedAudioParameter* param, const sv::ui::Theme*& theme);

    /** The step a click goes to from a normalised value on a parameter of steps steps, left of the
        middle one down, else one up, wrapping round; -1 when there are fewer than two steps. */
    static int nextStep (float value, int steps, bool left);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::RangedAudioParameter* param;
    const sv::ui::Theme*& theme;
};
