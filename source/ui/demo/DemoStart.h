#pragma once

// Starting the scripted demo from a window: when SV_DEMO_SCRIPT names a script, the window schedules
// the start 2.5 s after it was built and keeps the director it gets.

#include "ui/demo/Director.h"

#include <memory>

namespace sv::demo
{
/** Starts a director on root into director (steps: the "demo: start" line, the script, the capture
    folder, the 16 ms timer). Nothing but the line without root; nothing but a line while another
    director runs in this process. Message thread. */
void startDemo (juce::Component* root, std::unique_ptr<Director>& director);

/** When SV_DEMO_SCRIPT is set: writes "demo: script set, starting in 2.5 s" and starts the demo on
    root 2.5 s later, when root still exists. director must live as long as root (a member of root or
    of its window). Message thread. */
void scheduleDemo (juce::Component& root, std::unique_ptr<Director>& director);
} // namespace sv::demo
