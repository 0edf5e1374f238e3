#include "ui/pages/track/DrumGrid.h"

DrumGrid::DrumGrid (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t) {}

void DrumGrid::stopLoop()
{
    calls.add ("stopLoop");
}

void DrumGrid::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "DrumGrid");
}
