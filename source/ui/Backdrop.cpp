/*
 * Softens a component's picture by plain image scaling: backdropOf takes the snapshot and
 * blurBackdrop passes it through scaledInto three times, each result feeding the next.
 */
#include "ui/Backdrop.h"

#include <algorithm>

namespace sv::ui
{
namespace
{
    juce::Image scaledInto (const juce::Image& from, int width, int height)
    {
        juce::Image to (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (to);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (from, to.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return to;
    }
} // namespace

Backdrop blurBackdrop (const juce::Image& snapshot)
{
    Backdrop b;
    if (!snapshot.isValid() || snapshot.getWidth() <= 0 || snapshot.getHeight() <= 0)
        return b;
    // A 400 x 240 snapshot gives 66 x 40, then 198 x 120, then 34 x 21. The floor of 8 keeps a
    // tiny snapshot from dividing down to an empty image.
    const int w6 = std::max (8, snapshot.getWidth() / 6), h6 = std::max (8, snapshot.getHeight() / 6);
    b.first = scaledInto (snapshot, w6, h6);
    b.second = scaledInto (b.first, 3 * w6, 3 * h6);
    b.third = scaledInto (b.second, w6 / 2 + 1, h6 / 2 + 1);
    return b;
}

Backdrop backdropOf (juce::Component& component)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};
    return blurBackdrop (component.createComponentSnapshot (component.getLocalBounds(), true, 0.25f));
}
} // namespace sv::ui
