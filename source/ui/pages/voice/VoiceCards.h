#pragma once

// The voice cards: the overlay where the user picks the singing voice. So far only the art every
// voice is shown with.

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ai
{
class VoicePicker : public juce::Component
{
public:
    /** Paints the voice's picture into r (the built-in portrait, the user's picture or generated
        art), clipped to rounded corners; leaves g as it found it. Message thread. */
    static void drawArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name);
};
} // namespace sv::ai
