#pragma once

// The editor's full-size overlays that come with their own work: the update notice and the guided
// tour. Empty components until then, so the editor can own them already. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

/** The banner that tells of a newer release. */
class UpdateNotice : public juce::Component
{
};

/** The guided tour over the whole editor. */
class Tour : public juce::Component
{
};
