// The editor's layout, its header tabs and the studio split.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::resized()
{
    showDock();
    if (tour != nullptr)
        tour->setBounds (getLocalBounds());
}

void SkyvendaleEditor::mouseMove (const juce::MouseEvent&) {}
void SkyvendaleEditor::mouseDown (const juce::MouseEvent&) {}
void SkyvendaleEditor::mouseDrag (const juce::MouseEvent&) {}
void SkyvendaleEditor::mouseUp (const juce::MouseEvent&) {}
void SkyvendaleEditor::mouseDoubleClick (const juce::MouseEvent&) {}
