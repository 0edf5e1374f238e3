// Popup menus: the panel, rows, section headers and metrics of every menu the program opens. The
// framework's ...WithOptions methods call the plain ones overridden here.

#include "ui/look/SkyvendaleLookAndFeel.h"

#include <algorithm>
#include <cmath>

juce::Font SkyvendaleLookAndFeel::getPopupMenuFont()
{
    // Both the width measurement and the row drawing use this font, so a change here keeps them in
    // step.
    return sv::ui::font (13.5f, sv::ui::medium, 0.0f);
}

int SkyvendaleLookAndFeel::getPopupMenuBorderSize()
{
    // The framework keeps this many pixels clear between the panel's edge and the items.
    return 7;
}

// The unnamed argument is the standard item height the caller asks for; it is ignored, so a text
// row is 26 high whatever is requested.
void SkyvendaleLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 11;
        return;
    }
    // drawPopupMenuItem spends 48 pixels of a plain row on insets and tick indent, so 52 leaves a
    // few spare for the fraction the cast drops: text 100.7 wide asks for 152 and gets a column of
    // 104.
    idealWidth = (int) getPopupMenuFont().getStringWidthFloat (text) + 52;
    idealHeight = 26;
}

void SkyvendaleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels: at width 200 the path runs
    // from 0.5 to 199.5 and the stroke covers 0 to 1 and 199 to 200. The clamps stop an empty menu
    // giving a negative size.
    const juce::Rectangle<float> panel (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f));
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (panel, 10.0f, 1.0f);
}

void SkyvendaleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                               bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                               const juce::String& shortcutKeyText, const juce::Drawable*, const juce::Colour* textColour)
{
    const auto& t = *theme;
    // The highlight is inset 5 pixels at the sides and 1 above and below, so neighbouring
    // highlighted rows would not touch.
    const juce::Rectangle<float> row ((float) area.getX() + 5.0f, (float) area.getY() + 1.0f,
                                      std::max ((float) area.getWidth() - 10.0f, 0.0f), std::max ((float) area.getHeight() - 2.0f, 0.0f));
    const auto midY = row.getY() + row.getHeight() / 2.0f;

    if (isSeparator)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRect (row.getX() + 6.0f, midY, std::max (row.getWidth() - 12.0f, 0.0f), 1.0f);
        return;
    }

    // An inactive item is never highlighted, even under the mouse.
    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (row, 7.0f);
    }

    // Width left for the text, with 12 pixels kept free at each end of the row. An area 200 wide
    // gives a row of 190 and 166 here, then 152 after the tick indent and 136 with a submenu
    // arrow.
    auto available = std::max (row.getWidth() - 24.0f, 0.0f);
    if (isTicked)
    {
        g.setColour (t.accentLight);
        g.fillEllipse (row.getX() + 12.0f, midY - 3.0f, 6.0f, 6.0f);
    }
    // Ticked or not, the text starts at the same x.
    const auto indent = std::min (available, 14.0f);
    available -= indent;

    if (hasSubMenu)
    {
        const auto cx = row.getRight() - 14.0f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 3.0f, midY - 4.0f);
        chevron.lineTo (cx + 1.0f, midY);
        chevron.lineTo (cx - 3.0f, midY + 4.0f);
        g.setColour (t.textDim);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        available -= std::min (available, 16.0f);
    }

    // The tick and chevron are already drawn by now, so a very narrow row still shows them without
    // its text.
    if (available <= 0.0f)
        return;

    const juce::Rectangle<float> column (row.getX() + 12.0f + indent, row.getY(), available, row.getHeight());
    // Being inactive outranks everything, even the item's own colour; on active rows the
    // highlight's white outranks that colour too.
    juce::Colour colour = t.textDim.withAlpha ((juce::uint8) 0x80);
    if (isActive)
        colour = isHighlighted ? juce::Colours::white : textColour != nullptr ? *textColour : t.text;
    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    // drawFittedText takes whole pixels, so the column is rounded to the nearest one instead of
    // being cut down.
    const juce::Rectangle<int> textArea ((int) std::lround (column.getX()), (int) std::lround (column.getY()),
                                         (int) std::lround (column.getWidth()), (int) std::lround (column.getHeight()));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (sv::ui::mono (10.0f, false, 0.1f));
        g.setColour (t.textDim);
        // Right-aligned in the text's own column, so the shortcut stops short of the chevron when
        // there is one.
        g.drawText (shortcutKeyText, column, juce::Justification::centredRight, true);
    }
}

void SkyvendaleLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                        const juce::String& sectionName)
{
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    g.setColour (theme->accentLight);
    // The 17 pixels at the left equal the row inset of 5 plus 12, which lines the header up with
    // the tick dots. Taking the larger of height and 6 before subtracting keeps a very low header
    // at height 0, not below.
    g.drawFittedText (sectionName.toUpperCase(),
                      { area.getX() + 17, area.getY() + 6, std::max (area.getWidth() - 34, 0), std::max (area.getHeight(), 6) - 6 },
                      juce::Justification::centredLeft, 1);
}
