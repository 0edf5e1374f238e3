/*
 * Paints a labelled skeleton, reading the processor's theme index afresh each time.
 */
#include "ui/pages/GrainView.h"

GrainView::GrainView (SkyvendaleProcessor& p) : processor (p) {}

void GrainView::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (processor.theme.load()), "GrainView");
}
