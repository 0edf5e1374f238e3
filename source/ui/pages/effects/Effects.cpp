/*
 * Draws a vertical list of audio effects and turns mouse input on it into one of two results: a
 * double click hands the effect's id to onPick, and a press that moves far enough starts a drag
 * whose text is "fx:" plus the id. Places, hit tests and tips come from the free functions of
 * EffectsRules, given the current width, so painting and hit testing share the same rectangles. A
 * press stores its entry in pressIndex, which the moves after it rely on.
 */
#include "ui/pages/effects/Effects.h"

#include "ui/widgets/Guarded.h"

#include <cmath>

namespace sv::fx
{
namespace
{
    const char* const hint = "Drag one onto a track. Double-click: onto the open track.";
} // namespace

//==================================================================================================
// The browser.

Browser::Browser (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t)
{
    onPick = [this] (const juce::String& id) { context.addEffectFromBrowser (id); };
}

Browser::~Browser()
{
    onPick = nullptr;
}

juce::Rectangle<float> Browser::itemRect (int i) const
{
    // The qualified name is needed: inside the class, plain itemRect finds the one-argument
    // member, which hides the free function.
    return sv::fx::itemRect (i, (float) getWidth());
}

void Browser::mouseMove (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects browser's hover",
                     [&]
                     {
                         const int over = entryAt (e.position, (float) getWidth());
                         // Moves within one entry end here, so the list is redrawn only when the
                         // highlight changes.
                         if (over == hoverIndex)
                             return;
                         hoverIndex = over;
                         repaint();
                     });
}

void Browser::mouseExit (const juce::MouseEvent&)
{
    sv::ui::guarded ("the effects browser's hover",
                     [&]
                     {
                         hoverIndex = -1;
                         repaint();
                     });
}

void Browser::mouseDown (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects browser's press",
                     [&]
                     {
                         // A press between entries gives -1, which mouseDrag refuses, so it can't
                         // become a drag however far it moves.
                         pressIndex = entryAt (e.mouseDownPosition, (float) getWidth());
                         dragging = false;
                     });
}

void Browser::mouseDrag (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects browser's drag",
                     [&]
                     {
                         // pressIndex is checked before it serves as an index below. The distance
                         // is taken from the press point, not the last move, so a slow drag still
                         // adds up.
                         if (pressIndex < 0 || pressIndex >= (int) kinds().size() || dragging ||
                             !startsDrag (e.position.getDistanceFrom (e.mouseDownPosition)))
                             return;
                         auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
                         // dragging is still false here, so a later move of the same press tries
                         // again.
                         if (container == nullptr)
                             return;
                         dragging = true; // one drag a press
                         const auto& kind = kinds()[(size_t) pressIndex];
                         startDrag (*container, "fx:" + juce::String (kind.id), dragImage (pressIndex));
                     });
}

void Browser::startDrag (juce::DragAndDropContainer& container, const juce::String& description, const juce::Image& image)
{
    // Scale 1.0 shows one image pixel per logical pixel; the final true lets the drag go on into
    // other JUCE windows of the program.
    container.startDragging (description, this, juce::ScaledImage (image, 1.0), true);
}

void Browser::mouseDoubleClick (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects browser's double-click",
                     [&]
                     {
                         const int entry = entryAt (e.position, (float) getWidth());
                         if (entry >= 0)
                             pick (kinds()[(size_t) entry].id);
                     });
}

void Browser::pick (const juce::String& effectId)
{
    if (onPick)
        sv::ui::guarded ("the effects browser's pick", [&] { onPick (effectId); });
}

juce::String Browser::getTooltip()
{
    return sv::ui::guardedOr ("the effects browser's tooltip", juce::String(),
                              [this] { return tooltipAt (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()); });
}

juce::String Browser::tooltipAt (juce::Point<float> screenPosition) const
{
    // The null source means screen coordinates. Rounding can decide at an edge: y 73.6 becomes 74,
    // the excluded bottom of the first entry (44 to 74), so there is no tip.
    const auto at = getLocalPoint (nullptr, screenPosition).roundToInt();
    return tipAt (at.toFloat(), (float) getWidth());
}

juce::Image Browser::dragImage (int entry) const
{
    // The image starts cleared, so the corners outside the pill stay transparent. entry must be a
    // valid index, which mouseDrag has checked.
    juce::Image image (juce::Image::ARGB, 150, 30, true);
    juce::Graphics g (image);
    g.setColour (theme->accent.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (0.0f, 0.0f, 150.0f, 30.0f, 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (sv::ui::font (13.0f, sv::ui::medium, 0.0f));
    g.drawText (kinds()[(size_t) entry].name, juce::Rectangle<int> (0, 0, 150, 30), juce::Justification::centred, false);
    return image;
}

void Browser::paint (juce::Graphics& g)
{
    sv::ui::guarded ("the effects browser's paint", [&] { paintList (g); });
}

void Browser::paintList (juce::Graphics& g) const
{
    const auto& t = *theme;
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (t.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    g.setColour (t.line);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 14.0f, 1.0f);

    g.setColour (t.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.16f));
    g.drawText ("AUDIO EFFECTS", juce::Rectangle<float> (16.0f, 14.0f, w - 32.0f, 16.0f), juce::Justification::centredLeft, false);
    g.setColour (t.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.14f));
    g.drawText ("CHANNEL STRIP", juce::Rectangle<float> (16.0f, 30.0f, w - 32.0f, 12.0f), juce::Justification::centredLeft, false);
    // Placed from the list, not by a fixed number, so the heading moves with the first mix effect.
    g.drawText ("COLOUR", juce::Rectangle<float> (16.0f, mixHeadingY (w), w - 32.0f, 12.0f), juce::Justification::centredLeft, false);

    const auto nameFont = sv::ui::font (13.5f, sv::ui::medium, 0.0f);
    for (int i = 0; i < (int) kinds().size(); ++i)
    {
        const auto r = itemRect (i);
        const float cy = r.getCentreY();
        if (i == hoverIndex)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
            g.fillRoundedRectangle (r, 7.0f);
        }

        // The icon: a box with a small wave, its phase the entry's, so no two look alike.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (r.getX() + 8.0f, cy - 8.0f, 20.0f, 16.0f, 3.0f, 1.2f);
        juce::Path wave;
        // Eight steps of 1.5 px take the wave from 12 to 24 px, inside the box's 8 to 28, and its
        // 3.5 px swing stays within the box's height.
        wave.startNewSubPath (r.getX() + 12.0f, cy);
        for (int k = 1; k <= 8; ++k)
            wave.lineTo (r.getX() + 12.0f + 1.5f * (float) k, cy + 3.5f * std::sin ((float) i + 1.4f * (float) k));
        g.strokePath (wave, juce::PathStrokeType (1.0f));

        g.setColour (t.text);
        g.setFont (nameFont);
        // Below a width of 58 px the room for the name (w - 20 - 38) would be negative, so it
        // stops at 0. The last argument shortens long names with an ellipsis.
        g.drawText (kinds()[(size_t) i].name,
                    juce::Rectangle<float> (r.getX() + 38.0f, r.getY(), std::max (0.0f, r.getWidth() - 38.0f), r.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (t.textDim);
    g.setFont (sv::ui::font (11.0f, sv::ui::light, 0.0f));
    g.drawFittedText (hint, juce::Rectangle<int> (16, getHeight() - 50, getWidth() - 32, 40), juce::Justification::topLeft, 3);
}

} // namespace sv::fx
