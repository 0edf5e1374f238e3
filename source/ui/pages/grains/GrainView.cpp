/*
 * Fills its bounds with a skeleton in the theme the context currently names.
 */
#include "ui/pages/grains/GrainView.h"

GrainView::GrainView (sv::ui::PageContext& c) : context (c) {}

void GrainView::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (context.themeIndex()), "GrainView");
}
