/*
 * Holds the drawing, parameter and file helpers shared by the widgets. The hand-off is one object
 * for the whole process, reached by reference, so a function assigned to it affects later callers
 * everywhere until it is put back.
 */
#include "ui/widgets/WidgetKit.h"

#include <algorithm>

namespace sv::ui
{
void writeParameter (juce::RangedAudioParameter* param, float value)
{
    if (param == nullptr)
        return;
    // Hosts use the gesture to group a change, for instance when recording automation, so begin
    // and end must stay paired around the write.
    param->beginChangeGesture();
    param->setValueNotifyingHost (value);
    param->endChangeGesture();
}

juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float d)
{
    return { r.getX() + d, r.getY() + d, std::max (0.0f, r.getWidth() - 2.0f * d), std::max (0.0f, r.getHeight() - 2.0f * d) };
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> r, const Theme& theme)
{
    g.setColour (theme.inset);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (theme.line);
    // A one-pixel stroke is centred on its path; moving it in by half a pixel keeps it inside r.
    g.drawRoundedRectangle (insetBy (r, 0.5f), 7.0f, 1.0f);
}

FileHandOff& fileHandOff()
{
    static FileHandOff handOff{ [] (const juce::StringArray& paths, juce::Component& source)
                                { juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, &source, nullptr); },
                                [] (const juce::File& file) { file.revealToUser(); } };
    return handOff;
}

bool farEnoughToDrag (const juce::MouseEvent& e)
{
    return e.getDistanceFromDragStart() >= dragOutDistance;
}
} // namespace sv::ui
