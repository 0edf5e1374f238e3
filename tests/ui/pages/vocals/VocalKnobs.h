#pragma once

// The vocal chain panel's knob of a module by its (lower-case) name, as the tests turn it, and the
// mouse events the tests hand it.

#include "ui/pages/vocals/VocalPanel.h"

#include <gtest/gtest.h>

namespace svtest
{
inline VocalPanel::Knob& knobOf (VocalPanel& panel, int module, const char* name)
{
    for (auto& k : panel.knobs)
        if (k->module == module && k->getName() == name)
            return *k;
    ADD_FAILURE() << "no knob " << name;
    return *panel.knobs.front();
}

/** A mouse event on c at a point, with mods held (a left press unless told) after clicks clicks. */
inline juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> at,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, at,   mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(),
             clicks, false };
}
} // namespace svtest
