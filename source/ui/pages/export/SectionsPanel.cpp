#include "ui/pages/export/SectionsPanel.h"

SectionsPanel::SectionsPanel (std::vector<std::pair<juce::String, int>> s, juce::String daw, std::function<void()> close)
    : sections (std::move (s)), dawName (std::move (daw)), onClose (std::move (close))
{
    setWantsKeyboardFocus (true);
}

void SectionsPanel::mouseUp (const juce::MouseEvent&)
{
    calls.add ("mouseUp");
    if (onClose)
        onClose();
}

void SectionsPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), sv::ui::themeOf (*this), "SectionsPanel");
}

bool SectionsPanel::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;
    calls.add ("escape");
    if (onClose)
        onClose();
    return true;
}
