#pragma once

// Help beside the controls: the "?" dot that opens a bubble of explanation (or runs its owner's action).
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class HelpDot : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A 16 x 16 dot at its current position; the owner places it. */
    HelpDot (juce::String title, juce::String body);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick; // when set, a click runs it in place of the bubble
    juce::String title;            // may be empty: the bubble then shows only the body
    juce::String body;

    /** The bubble a click opens: the title and body laid out for the dot's theme, owned by the caller. */
    std::unique_ptr<juce::Component> makeBubble() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpDot)
};
