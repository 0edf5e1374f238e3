/*
 * Derives the header's texts and button states from plain values, so the same input gives the same
 * result and nothing is kept between calls.
 */
#include "ui/pages/studio/StudioHeaderRules.h"

namespace sv::ui::studio
{
MasterTexts masterTexts (bool busy, int target, bool compare, const juce::String& report)
{
    const bool targetSet = target >= 0;
    MasterTexts t;
    // Busy wins over the target, so the report waits until mastering ends.
    t.label = busy ? juce::String ("MASTERING YOUR MIX...") : targetSet ? report.toUpperCase() : juce::String();
    t.mixPill = targetSet && compare ? "drag master" : "drag mix";
    t.afterText = compare ? "after" : "before";
    t.afterShown = targetSet;
    t.afterOn = targetSet && compare;
    return t;
}

juce::String masterItem (const char* name, int lufs)
{
    return juce::String ("Master: ") + name + " (" + juce::String (lufs) + " LUFS)";
}

TakeButtons takeButtons (Page page, int takes, int current)
{
    TakeButtons b;
    b.shown = page == Page::write && takes >= 2;
    for (int i = 0; i < 3; ++i)
    {
        b.visible[(size_t) i] = b.shown && takes >= i + 1;
        // Set even for a hidden button; a current take past the third turns none on.
        b.on[(size_t) i] = current == i;
    }
    return b;
}
} // namespace sv::ui::studio
