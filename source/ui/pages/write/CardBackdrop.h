#pragma once

// The reference card's backdrop: its sunken tone, two accent glows, a shade from the left and faint
// scan lines, clipped to the card's rounded corners. Those full-size gradient fills cost more than the
// rest of the page's repaint, and they change only with the card's size, the theme and the pixels per
// point, so they are drawn once into an image at the device's resolution and that image is drawn each
// paint. Message thread.

#include "ui/look/Theme.h"
#include "ui/widgets/KeptImage.h"

#include <juce_graphics/juce_graphics.h>

namespace sv::ui::write
{
class CardBackdrop
{
public:
    static constexpr float corner = 14.0f; // the card's corner radius

    /** Paints the backdrop over area directly. */
    static void paint (juce::Graphics& g, juce::Rectangle<float> area, const Theme& theme);

    /** Draws the backdrop over area from the image, first drawing the image anew when the area's size,
        the theme or g's pixels per point differ from the last draw. Nothing for an empty area. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const Theme& theme);

    /** How many times the image was drawn anew. */
    int builds() const { return kept.builds(); }

private:
    sv::ui::KeptImage kept;
    const Theme* builtFor = nullptr;
};
} // namespace sv::ui::write
