#pragma once

// A drawing kept as an image at the device's resolution and drawn each paint, for costly drawings that
// change seldom. The image has a pixel for each device pixel of its area (the context's scale holds the
// window's zoom and the display's), so it stays as sharp as drawing directly. Message thread.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace sv::ui
{
class KeptImage
{
public:
    /** Draws area from the image, first drawing the image anew with paintInto when stale, when area's
        size or g's pixels per point differ from the last time, or when there is none yet. paintInto
        gets a context in g's coordinates, clipped to area. Nothing for an empty area. */
    template <typename PaintInto> void draw (juce::Graphics& g, juce::Rectangle<int> area, bool stale, PaintInto&& paintInto)
    {
        if (area.isEmpty())
            return;
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (stale || !image.isValid() || builtWidth != area.getWidth() || builtHeight != area.getHeight() || builtScale != scale)
        {
            const int w = std::max (1, juce::roundToInt ((float) area.getWidth() * scale));
            const int h = std::max (1, juce::roundToInt ((float) area.getHeight() * scale));
            if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
                image.clear (image.getBounds());
            else
                image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
            juce::Graphics into (image);
            into.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                   .scaled ((float) w / (float) area.getWidth(), (float) h / (float) area.getHeight()));
            paintInto (into);
            builtWidth = area.getWidth();
            builtHeight = area.getHeight();
            builtScale = scale;
            ++buildCount;
        }
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f); // an image is drawn at the current colour's opacity
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) area.getWidth() / (float) image.getWidth(),
                                                                     (float) area.getHeight() / (float) image.getHeight())
                                           .translated ((float) area.getX(), (float) area.getY()));
    }

    /** How many times the image was drawn anew. */
    int builds() const { return buildCount; }

private:
    juce::Image image;
    int builtWidth = 0, builtHeight = 0;
    float builtScale = 0.0f;
    int buildCount = 0;
};
} // namespace sv::ui
