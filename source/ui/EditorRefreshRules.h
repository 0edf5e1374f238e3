#pragma once

// The rules behind the poll's page refreshes, kept apart from the widgets so they run headless: the
// "AI layer" button's text. Pure functions; any thread.

#include <juce_core/juce_core.h>

namespace sv::ui::refresh
{
/** The sections an AI layer covers: the picked ones, else the focused one, else none. */
int aiLayerSections (int picked, bool focused);

/** "AI layer on 3 sections", "AI layer on this section" or "AI layer". */
juce::String aiLayerText (int sections);
} // namespace sv::ui::refresh
