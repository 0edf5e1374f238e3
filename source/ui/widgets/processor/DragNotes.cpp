/*
 * Draws a pill that reflects whether recent notes exist and exports them when dragged. A drag that
 * has gone far enough asks the controls for a file and passes it to handOut, which either starts
 * the external drag or sets a message. That message outranks the hints in text. The dragging flag
 * limits each press to one export.
 */
#include "ui/widgets/processor/DragNotes.h"

#include "ui/look/Theme.h"
#include "ui/widgets/WidgetKit.h"

DragNotes::DragNotes (sv::ui::ProcessorControls& controlsIn) : controls (controlsIn) {}

juce::String DragNotes::text() const
{
    if (message.isNotEmpty())
        return message;
    return controls.recentNoteCount() > 0 ? "drag notes into your song" : "notes appear here as it plays";
}

void DragNotes::paint (juce::Graphics& g)
{
    const bool hasNotes = controls.recentNoteCount() > 0;
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 2.0f);
    const auto white = [] (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); };
    // Hover brightens the pill only when there are notes to drag.
    g.setColour (white (!hasNotes ? 0x0D : isMouseOver() ? 0x33 : 0x1F));
    g.fillRoundedRectangle (r, r.getHeight() / 2.0f);
    g.setColour (white (hasNotes ? 0x66 : 0x26));
    g.drawRoundedRectangle (r, r.getHeight() / 2.0f, 1.0f);

    const auto ink = white (hasNotes ? 0xD9 : 0x59);
    g.setColour (ink);
    const float h = (float) getHeight();
    for (const float x : { 16.0f, 21.0f })
        for (const float y : { h / 2.0f - 6.0f, h / 2.0f - 1.0f, h / 2.0f + 4.0f })
            g.fillEllipse (x, y, 2.5f, 2.5f);

    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    // The inset of 0 moves nothing; it is there for insetBy's lower limit, which turns a negative
    // width into 0 when the widget is narrower than 34 pixels.
    g.drawText (text(), sv::ui::insetBy ({ 32.0f, 2.0f, (float) getWidth() - 34.0f, h - 4.0f }, 0.0f), juce::Justification::centredLeft,
                true);
}

void DragNotes::mouseEnter (const juce::MouseEvent&)
{
    // paint reads isMouseOver, so entering and leaving each need a redraw.
    repaint();
}

void DragNotes::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void DragNotes::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || !sv::ui::farEnoughToDrag (e))
        return;
    // Set before the export, as drag events keep coming while the button is down. It stays set
    // after a failed export too, so another attempt needs a new press.
    dragging = true;
    handOut (controls.exportRecentNotes());
}

void DragNotes::handOut (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
    {
        message = playFirst;
        repaint();
        return;
    }
    // An old message would otherwise hide the hint after a drag that worked.
    message.clear();
    sv::ui::fileHandOff().drag ({ file.getFullPathName() }, *this);
}

void DragNotes::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}
