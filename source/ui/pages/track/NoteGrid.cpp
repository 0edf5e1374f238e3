#include "ui/pages/track/NoteGrid.h"

#include <cmath>

NoteGrid::NoteGrid (sv::ui::PageContext& c, const sv::ui::Theme*& t) : GridFrame (c, t, false)
{
    inKeyButton.setClickingTogglesState (true);
    inKeyButton.setToggleState (true, juce::dontSendNotification);
    inKeyButton.setTooltip ("on: notes you move up or down stay in the song's key. off: any note");
    addToolbarButton (inKeyButton, false, 4, 84);
}

bool NoteGrid::wheelForRows (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    return !e.mods.isShiftDown() && std::abs (wheel.deltaX) <= std::abs (wheel.deltaY);
}
