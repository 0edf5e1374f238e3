/*
 * Turns the song view's picked and focused sections into the AI layer button's text, by way of a
 * count.
 */
#include "ui/EditorRefreshRules.h"

namespace sv::ui::refresh
{
int aiLayerSections (int picked, bool focused)
{
    return picked > 0 ? picked : focused ? 1 : 0;
}

juce::String aiLayerText (int sections)
{
    if (sections >= 2)
        return "AI layer on " + juce::String (sections) + " sections";
    return sections == 1 ? "AI layer on this section" : "AI layer";
}
} // namespace sv::ui::refresh
