/*
 * Draws a choice parameter as a row of chips and writes the clicked choice back to it. Labels and
 * widths are measured once in the constructor; painting and hit-testing each add up those widths
 * from the same start and gap, so a change to one layout must be made in the other. The
 * parameter's value runs from 0 to 1 in steps of 1 / (n - 1), which painting turns into an index
 * and a click turns back.
 */
#include "ui/widgets/ChoiceChips.h"

#include "ui/widgets/WidgetKit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float firstChipX = 64.0f; // after the caption's 60 px
constexpr float chipPadding = 28.0f;
constexpr float chipGap = 8.0f;

juce::Font chipFont()
{
    // Used for both measuring and drawing; with two different fonts the labels would no longer fit
    // their chips.
    return sv::ui::mono (10.5f, false, 0.14f);
}
} // namespace

ChoiceChips::ChoiceChips (juce::RangedAudioParameter* paramIn, const sv::ui::Theme*& themeIn) : param (paramIn), theme (themeIn)
{
    // The lists stay empty without a parameter, which is what makes paint return before it reads
    // param.
    if (param == nullptr)
        return;
    const auto font = chipFont();
    for (const auto& label : param->getAllValueStrings())
    {
        chipLabels.add (label.toUpperCase());
        chipWidths.push_back (font.getStringWidthFloat (chipLabels.strings.getLast()) + chipPadding);
    }
}

juce::StringArray ChoiceChips::labels() const
{
    return chipLabels;
}

juce::Rectangle<float> ChoiceChips::chip (int i) const
{
    if (i < 0 || i >= (int) chipWidths.size())
        return {};
    // With widths 60 and 50, chip 1 starts at 64 + 60 + 8 = 132.
    float x = firstChipX;
    for (int k = 0; k < i; ++k)
        x += chipWidths[(size_t) k] + chipGap;
    return { x, 1.0f, chipWidths[(size_t) i], std::max (0.0f, (float) getHeight() - 2.0f) };
}

void ChoiceChips::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto font = chipFont();
    g.setFont (font);
    g.setColour (t.textDim);
    g.drawText ("STYLE", juce::Rectangle<float> (0.0f, 0.0f, 60.0f, (float) getHeight()), juce::Justification::centredLeft, false);

    const int n = chipLabels.size();
    if (n == 0)
        return;
    // Rounding absorbs the float error of the stored fraction: with four chips, about 0.667 * 3
    // gives index 2.
    const int selected = (int) std::nearbyint ((double) param->getValue() * (n - 1));
    float x = firstChipX;
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> r (x, 1.0f, chipWidths[(size_t) i], std::max (0.0f, (float) getHeight() - 2.0f));
        x = r.getRight() + chipGap;
        if (i == selected)
        {
            g.setColour (sv::ui::selectedFace);
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (sv::ui::selectedText);
        }
        else
        {
            g.setColour (t.raised);
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (t.line);
            g.drawRoundedRectangle (sv::ui::insetBy (r, 0.5f), 6.0f, 1.0f);
            g.setColour (t.text.withAlpha ((juce::uint8) 0xCC));
        }
        g.drawText (chipLabels[i], r, juce::Justification::centred, false);
    }
}

void ChoiceChips::mouseUp (const juce::MouseEvent& e)
{
    if (param == nullptr)
        return;
    const int n = chipLabels.size();
    // The point of release decides, not the point of the press; the caption and the gaps between
    // chips match nothing.
    for (int i = 0; i < n; ++i)
        if (chip (i).contains (e.position))
        {
            // The lower limit of 1 avoids dividing by zero when there is a single chip, which then
            // writes 0.
            sv::ui::writeParameter (param, (float) i / (float) std::max (1, n - 1));
            repaint();
            return;
        }
}
