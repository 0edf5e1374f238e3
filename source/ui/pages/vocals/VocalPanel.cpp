#include "ui/pages/vocals/VocalPanel.h"

VocalPanel::VocalPanel (sv::ui::PageContext& c, int t, std::function<void()> close) : context (c), track (t), onClose (std::move (close)) {}

void VocalPanel::mouseUp (const juce::MouseEvent&)
{
    calls.add ("mouseUp");
    if (onClose)
        onClose();
}

void VocalPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (context.themeIndex()), "VocalPanel");
}
