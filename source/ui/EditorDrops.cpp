// Files dropped on the editor, and the overlay while they hover.

#include "ui/SkyvendaleEditor.h"

bool SkyvendaleEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void SkyvendaleEditor::filesDropped (const juce::StringArray&, int, int) {}
void SkyvendaleEditor::fileDragEnter (const juce::StringArray&, int, int) {}
void SkyvendaleEditor::fileDragExit (const juce::StringArray&) {}
void SkyvendaleEditor::paintOverChildren (juce::Graphics&) {}
