#pragma once

// The frosted picture behind the AI layer popup: a quarter-scale snapshot of the editor shrunk to a
// sixth, enlarged three times and halved again, a blur made of three cheap resampled draws instead
// of a blur filter over the full-size editor. Message thread (it renders components).

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui
{
/** The three images of the blur, each ARGB; all invalid for an empty snapshot. */
struct Backdrop
{
    juce::Image first, second, third;
};

/** From a snapshot: w6 = width / 6 and h6 = height / 6, each at least 8; first w6 x h6, second
    3 w6 x 3 h6, third (w6 / 2 + 1) x (h6 / 2 + 1), each the one before drawn scaled into it at high
    resampling quality. Any thread (software images only). */
Backdrop blurBackdrop (const juce::Image& snapshot);

/** The component's whole area at scale 0.25, blurred; the third image is the backdrop. */
Backdrop backdropOf (juce::Component& component);
} // namespace sv::ui
