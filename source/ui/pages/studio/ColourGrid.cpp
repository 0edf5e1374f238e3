/*
 * Draws a palette inside a popup menu and reports the swatch picked. swatchBox and swatchColour
 * give place and colour to painting and picking alike, so what is seen is what is chosen.
 * mouseMove stores the cell under the pointer; mouseUp uses that stored cell, not its own event,
 * writes the colour through the shared pointer and then calls close.
 */
#include "ui/pages/studio/ColourGrid.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::studio
{
namespace
{
    constexpr float saturations[ColourGrid::rows] = { 0.45f, 0.75f, 0.3f, 0.6f };
    constexpr float brightnesses[ColourGrid::rows] = { 0.98f, 0.92f, 0.8f, 0.62f };
    constexpr float pitch = 22.0f, swatch = 18.0f, left = 8.0f, top = 6.0f;
} // namespace

// false turns off the menu's automatic triggering, so a click between swatches leaves the menu
// open and only close triggers the item.
ColourGrid::ColourGrid (std::shared_ptr<std::uint32_t> chosenColour, std::uint32_t currentColour)
    : juce::PopupMenu::CustomComponent (false), chosen (std::move (chosenColour)), current (currentColour)
{
    close = [this] { triggerMenuItem(); };
}

ColourGrid::~ColourGrid() = default;

juce::Rectangle<float> ColourGrid::swatchBox (int row, int column)
{
    return { left + pitch * (float) column, top + pitch * (float) row, swatch, swatch };
}

std::uint32_t ColourGrid::swatchColour (int row, int column)
{
    // Greys go down by 0.2 a row: 0.85 gives 217 in the first, 0.25 gives 64 in the last.
    if (column == columns - 1)
    {
        const float level = 0.85f - 0.2f * (float) row;
        const auto v = (std::uint32_t) std::lround (std::clamp (level, 0.0f, 1.0f) * 255.0f);
        return 0xff000000u | (v << 16) | (v << 8) | v;
    }
    // Dividing by 13 stops short of hue 1, which would repeat the red of column 0.
    return juce::Colour::fromHSV ((float) column / 13.0f, saturations[row], brightnesses[row], 1.0f).getARGB();
}

// An 18 px swatch grown by 2 px on each side is 22 px, exactly the pitch, so neighbouring cells
// meet without gaps.
ColourGrid::Cell ColourGrid::cellAt (juce::Point<float> p)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            if (swatchBox (i, j).expanded (2.0f).contains (p))
                return { i, j };
    return {};
}

void ColourGrid::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The last swatch ends at 312 by 90; a change to the pitch or the cell counts needs new sizes
    // here.
    idealWidth = 324;
    idealHeight = 100;
}

void ColourGrid::paint (juce::Graphics& g)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
        {
            const auto box = swatchBox (i, j);
            const auto colour = swatchColour (i, j);
            g.setColour (juce::Colour (colour));
            g.fillRoundedRectangle (box, 3.0f);
            // Swatch colours are opaque, so a current of 0 matches none of them.
            if (colour == current || Cell{ i, j } == hover)
            {
                g.setColour (juce::Colours::white);
                g.drawRoundedRectangle (box.getX() - 1.5f, box.getY() - 1.5f, 21.0f, 21.0f, 4.0f, 1.5f);
            }
        }
}

void ColourGrid::mouseMove (const juce::MouseEvent& e)
{
    hover = cellAt (e.position);
    repaint();
}

void ColourGrid::mouseUp (const juce::MouseEvent&)
{
    if (hover.row < 0)
        return;
    *chosen = swatchColour (hover.row, hover.column);
    // The colour is written first, so it is in place when the menu closes.
    if (close)
        close();
}
} // namespace sv::ui::studio
