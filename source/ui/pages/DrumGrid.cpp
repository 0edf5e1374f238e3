/*
 * Logs stopLoop and paints a labelled skeleton in the theme handed to the constructor.
 */
#include "ui/pages/DrumGrid.h"

DrumGrid::DrumGrid (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t) {}

void DrumGrid::stopLoop()
{
    calls.add ("stopLoop");
}

void DrumGrid::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "DrumGrid");
}
