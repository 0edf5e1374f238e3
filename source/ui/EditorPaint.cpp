// The editor's own painting: background, header, chips and the page cards.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::paint (juce::Graphics& g)
{
    const auto& theme = *lookAndFeel.theme;
    g.setGradientFill (juce::ColourGradient::vertical (theme.backgroundTop, 0.0f, theme.backgroundBottom, (float) getHeight()));
    g.fillAll();
}
