#pragma once

// How a panel that covers the whole editor is opened, held and closed, for any opener (the track
// editor's tool buttons, the vocals hub): the holder's old panel goes first, so it releases what it
// claimed before the new one claims it; the new panel is built with a close callback that posts its
// removal to a later turn of the message loop (never inside the panel's own call) and removes only
// that panel, only while its owner lives; it is shown over the host, in front, with keyboard focus.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace sv::ui::pads
{
/** Builds a panel given its close callback; null for a kind not built yet. */
using PanelMaker = std::function<std::unique_ptr<juce::Component> (std::function<void()> onClose)>;

/** Opens the panel make builds into holder, a member of owner, over editor when that is owner's
    ancestor, else over owner's topmost ancestor (owner itself without a parent), sized to it; grabFocus
    also gives the panel the keyboard focus directly. The new panel, or null when make gave none. */
juce::Component* openPanel (juce::Component& owner, std::unique_ptr<juce::Component>& holder, juce::Component* editor,
                            const PanelMaker& make, bool grabFocus);
} // namespace sv::ui::pads
