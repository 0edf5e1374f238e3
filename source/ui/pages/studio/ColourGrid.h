#pragma once

// The track menu's colour grid: 4 rows of 13 hues and a column of greys. A release on a swatch
// writes its colour into the colour the menu's callback reads, then closes the menu as the grid's
// own item. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace sv::ui::studio
{
class ColourGrid : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr int rows = 4, columns = 14;

    /** A swatch's row and column; -1 and -1 for none. */
    struct Cell
    {
        int row = -1, column = -1;
        bool operator== (const Cell&) const = default;
    };

    /** chosen is written on a release over a swatch; current is outlined (0: the theme's colour). */
    ColourGrid (std::shared_ptr<std::uint32_t> chosen, std::uint32_t current);
    ~ColourGrid() override;

    /** The 18 px swatch of row and column. */
    static juce::Rectangle<float> swatchBox (int row, int column);
    /** The swatch's opaque colour (packed ARGB): a hue, or in the last column a grey. */
    static std::uint32_t swatchColour (int row, int column);
    /** The cell whose box (a swatch with 2 px around it, left and top inclusive) holds p. */
    static Cell cellAt (juce::Point<float> p);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    Cell hovered() const { return hover; }
    /** What a release on a swatch does after writing its colour: closes the menu as the grid's item
        (a test outside a menu replaces it). */
    std::function<void()> close;

private:
    std::shared_ptr<std::uint32_t> chosen;
    std::uint32_t current = 0;
    Cell hover;
};
} // namespace sv::ui::studio
