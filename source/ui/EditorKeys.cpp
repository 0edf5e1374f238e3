// The editor's keys: undo, export and the key piano.

#include "ui/SkyvendaleEditor.h"

bool SkyvendaleEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

bool SkyvendaleEditor::keyStateChanged (bool)
{
    return false;
}
