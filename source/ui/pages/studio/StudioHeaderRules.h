#pragma once

// The studio header's texts and choices that need no component: the master section's line, switch
// and mix pill, the master box's items and which take buttons show. Any thread.

#include "ui/pages/common/PageIds.h"

#include <juce_core/juce_core.h>

#include <array>

namespace sv::ui::studio
{
/** What the studio's master section shows for the processor's mastering state. */
struct MasterTexts
{
    juce::String label;      // the mastering line
    juce::String mixPill;    // "drag mix" or "drag master"
    juce::String afterText;  // "after" or "before"
    bool afterShown = false; // and enabled: a target is set
    bool afterOn = false;    // the toggle: comparing with a target set
};

/** target: the master preset, negative when mastering is off; report: the master's text. */
MasterTexts masterTexts (bool busy, int target, bool compare, const juce::String& report);

/** The master box's item for a target: "Master: Spotify (-14 LUFS)". */
juce::String masterItem (const char* name, int lufs);

/** Which take buttons show and which is on, for page, n takes and the current take t. */
struct TakeButtons
{
    bool shown = false; // the buttons and "mix takes"
    std::array<bool, 3> visible{};
    std::array<bool, 3> on{};
};
TakeButtons takeButtons (Page page, int takes, int current);
} // namespace sv::ui::studio
