/*
 * Paints a labelled skeleton; a resize logs the row count and firstRow, not the panel's size.
 */
#include "ui/pages/SourcesPanel.h"

SourcesPanel::SourcesPanel (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t) {}

void SourcesPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "SourcesPanel");
}

void SourcesPanel::resized()
{
    calls.add ("resized", (int) rows.size(), firstRow);
}
