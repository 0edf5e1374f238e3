/*
 * Draws a pill and sorts each press into a drag of files or a click. The files callback is asked
 * afresh at each use, and the dragging flag links the handlers: mouseDrag raises it once a drag
 * begins, and mouseUp clears it and skips the click if it was up.
 */
#include "ui/widgets/FilePill.h"

#include "ui/look/Theme.h"
#include "ui/widgets/WidgetKit.h"

namespace
{
const juce::Colour hoveredFill (0xFF2E2E33);
const juce::Colour restingFill (0xFF232326);
const juce::Colour outline (0xFF2C2C30);
} // namespace

FilePill::FilePill (juce::String labelIn, std::function<juce::StringArray()> filesIn)
    : label (std::move (labelIn)), files (std::move (filesIn))
{
}

juce::StringArray FilePill::currentFiles() const
{
    // Calling an empty std::function throws, and a default-constructed pill has none set.
    return files ? files() : juce::StringArray();
}

bool FilePill::isActive() const
{
    // With an action the files are not asked for; without one the enabled state does not count.
    return onClick ? isEnabled() : !currentFiles().isEmpty();
}

void FilePill::paint (juce::Graphics& g)
{
    const bool active = isActive();
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 2.0f);
    const auto fill = active && isMouseOver() ? hoveredFill : restingFill;
    g.setColour (active ? fill : fill.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (sv::ui::insetBy (r, 0.5f), 7.0f, 1.0f);

    const auto ink = juce::Colours::white.withAlpha ((juce::uint8) (active ? 0xD9 : 0x40));
    g.setColour (ink);
    const float h = (float) getHeight();
    // Six grip dots, two columns by three rows, placed around the middle: at a height of 30 the
    // rows start at 10, 14.5 and 19.
    for (const float x : { 14.0f, 18.5f })
        for (const float y : { h / 2.0f - 5.0f, h / 2.0f - 0.5f, h / 2.0f + 4.0f })
            g.fillEllipse (x, y, 2.2f, 2.2f);

    g.setFont (sv::ui::mono (11.0f, false, 0.1f));
    g.drawText (label.toUpperCase(), sv::ui::insetBy ({ 28.0f, 2.0f, (float) getWidth() - 30.0f, h - 4.0f }, 0.0f),
                juce::Justification::centredLeft, true);
}

void FilePill::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void FilePill::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void FilePill::mouseDrag (const juce::MouseEvent& e)
{
    // Once a drag has begun, further moves in the same press must not start another.
    if (dragging || !sv::ui::farEnoughToDrag (e))
        return;
    const auto now = currentFiles();
    if (now.isEmpty())
        return; // a later move in the same press may try again
    // Set before the list is made, so a press whose dragFiles returns nothing still counts as a
    // drag and its release does not click.
    dragging = true;
    // The existing files decide whether a drag may start, even when dragFiles then supplies a
    // different list.
    const auto paths = dragFiles ? dragFiles() : now;
    if (!paths.isEmpty())
        sv::ui::fileHandOff().drag (paths, *this);
}

void FilePill::mouseUp (const juce::MouseEvent&)
{
    // The action may close whatever owns the pill: the press ends before it runs.
    const bool dragged = dragging;
    dragging = false;
    if (dragged)
        return;
    if (onClick)
        onClick();
    else if (const auto now = currentFiles(); !now.isEmpty())
        sv::ui::fileHandOff().reveal (juce::File (now[0]));
}
