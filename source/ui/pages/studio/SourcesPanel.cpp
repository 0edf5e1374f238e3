/*
 * Paints a named placeholder and logs each resize; theme refers to the caller's pointer, so paint
 * follows its changes.
 */
#include "ui/pages/studio/SourcesPanel.h"

SourcesPanel::SourcesPanel (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t) {}

void SourcesPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "SourcesPanel");
}

void SourcesPanel::resized()
{
    calls.add ("resized", (int) rows.size(), firstRow);
}
