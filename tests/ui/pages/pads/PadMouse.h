#pragma once

// A left-button mouse event on a pad panel, as the panels' tests press, drag and double-click them.

#include <juce_gui_basics/juce_gui_basics.h>

namespace svtest
{
inline juce::MouseEvent padMouse (juce::Component& on, juce::Point<float> at, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, at, now, clicks, false };
}
} // namespace svtest
