#include "ui/pages/track/DrumGrid.h"

DrumGrid::DrumGrid (sv::ui::PageContext& c, const sv::ui::Theme*& t) : GridFrame (c, t, true)
{
    addToolbarButton (recButton, true, 6, 62);
    addToolbarButton (feelButton, false, 4, 104);
}

juce::String DrumGrid::hintText() const
{
    if (nowMessage.isNotEmpty() && juce::Time::getMillisecondCounter() < nowUntil)
        return "NOW: " + nowMessage.toUpperCase();
    if (dirty || committing)
        return "RECORDING YOUR CHANGES...";
    return "SCROLL: MOVE   |   CMD + SCROLL OR PINCH: ZOOM   |   CLICK A SECTION OR DRAG THE RULER: PICK BARS   |   CLICK: ADD OR "
           "ERASE   |   DRAG: PAINT   |   OPTION + SCROLL ON A HIT: HOW HARD";
}
