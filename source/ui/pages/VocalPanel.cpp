/*
 * Logs a mouse release and passes it to the close callback if one is set; painting loads the
 * processor's current theme each time.
 */
#include "ui/pages/VocalPanel.h"

VocalPanel::VocalPanel (SkyvendaleProcessor& p, int t, std::function<void()> close) : processor (p), track (t), onClose (std::move (close))
{
}

void VocalPanel::mouseUp (const juce::MouseEvent&)
{
    calls.add ("mouseUp");
    if (onClose)
        onClose();
}

void VocalPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (processor.theme.load()), "VocalPanel");
}
