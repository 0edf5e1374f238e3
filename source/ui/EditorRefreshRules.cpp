#include "ui/EditorRefreshRules.h"

namespace sv::ui::refresh
{
bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes)
{
    if (viewIndex != 0)
        return false;
    if (kind == sv::song::PartKind::drums)
        return bigDrums;
    return notesShown && bigNotes;
}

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
