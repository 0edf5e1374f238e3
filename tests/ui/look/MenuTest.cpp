#include "LookTestSupport.h"

namespace
{
using Lnf = SkyvendaleLookAndFeel;

struct Row
{
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text = "Open song", shortcut;
    std::optional<juce::Colour> colour;
    int width = 220;
};

svtest::Drawing drawRow (Lnf& lnf, const Row& row)
{
    return svtest::draw (row.width, 26,
                         [&] (juce::Graphics& g)
                         {
                             const auto colour = row.colour.value_or (juce::Colours::transparentBlack);
                             lnf.drawPopupMenuItem (g, { 0, 0, row.width, 26 }, row.separator, row.active, row.highlighted, row.ticked,
                                                    row.subMenu, row.text, row.shortcut, nullptr, row.colour ? &colour : nullptr);
                         });
}

int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int most = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

TEST (LookMenu, IdealSizes)
{
    Lnf lnf;
    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("anything", true, 40, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 11);

    for (const juce::String text : { "Open song", "Export stems...", "W", "" })
    {
        lnf.getIdealPopupMenuItemSize (text, false, 40, w, h);
        const auto measured = lnf.getPopupMenuFont().getStringWidthFloat (text);
        EXPECT_EQ (w, (int) measured + 52) << text;
        EXPECT_EQ (h, 26) << text; // the framework's standard height is not used
    }
    // Truncated, not rounded: text measuring 100.7 px gives 152.
    juce::String text;
    while (lnf.getPopupMenuFont().getStringWidthFloat (text) < 100.0f)
        text << "m";
    const auto measured = lnf.getPopupMenuFont().getStringWidthFloat (text);
    lnf.getIdealPopupMenuItemSize (text, false, 26, w, h);
    EXPECT_EQ (w, (int) std::floor (measured) + 52);
}

TEST (LookMenu, PanelBackgroundAndBorder)
{
    Lnf lnf;
    auto d = svtest::draw (200, 120, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 200, 120); });
    EXPECT_EQ (d.at (100, 60).getARGB(), lnf.menuBaseColour().withAlpha ((juce::uint8) 0xFB).getARGB());
    EXPECT_EQ (d.at (0, 0).getAlpha(), 0);      // corner 10
    EXPECT_GT (d.at (100, 0).getAlpha(), 0);    // the border
    EXPECT_EQ (d.at (100, 2).getAlpha(), 0xFB); // inside it, the panel
}

TEST (LookMenu, RowKinds)
{
    Lnf lnf;
    const auto& t = *lnf.theme;
    // The row is (5, 1, 210, 24); its text column starts at 17 and, indented, at 31.
    const auto textX = 31.0f;

    // A highlighted active row fills its highlight; an inactive one never does.
    Row row;
    row.highlighted = true;
    auto d = drawRow (lnf, row);
    EXPECT_TRUE (svtest::near (d.at (200, 13), lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId)))
        << d.at (200, 13).toString();
    EXPECT_EQ (d.at (2, 13).getAlpha(), 0);
    ASSERT_NE (d.find ("Opensong"), nullptr);
    EXPECT_NEAR (d.find ("Opensong")->x, textX, 1.0f);
    EXPECT_EQ (d.find ("Opensong")->style, "Medium");
    EXPECT_FLOAT_EQ (d.find ("Opensong")->height, 13.5f);
    EXPECT_GT (maxAlphaIn (d.image, { 31, 6, 60, 14 }), 250); // white text

    row.active = false;
    d = drawRow (lnf, row);
    EXPECT_EQ (d.at (200, 13).getAlpha(), 0);
    EXPECT_NEAR (maxAlphaIn (d.image, { 31, 6, 60, 14 }), 0x80, 3); // textDim at half alpha

    // Ticked and unticked rows start their text at the same x; the tick is an accentLight dot.
    Row ticked, plain;
    ticked.ticked = true;
    const auto dt = drawRow (lnf, ticked);
    const auto dp = drawRow (lnf, plain);
    EXPECT_FLOAT_EQ (dt.find ("Opensong")->x, dp.find ("Opensong")->x);
    EXPECT_EQ (dt.at (20, 13).getARGB(), t.accentLight.getARGB());
    EXPECT_EQ (dp.at (20, 13).getAlpha(), 0);

    // A submenu and a shortcut: the chevron near the right, the shortcut right-aligned before it.
    Row sub;
    sub.subMenu = true;
    sub.shortcut = "Ctrl+O";
    d = drawRow (lnf, sub);
    EXPECT_GT (maxAlphaIn (d.image, { 196, 8, 8, 10 }), 100);
    const auto* shortcut = d.find ("Ctrl+O");
    ASSERT_NE (shortcut, nullptr);
    EXPECT_EQ (shortcut->typeface, "Space Mono");
    EXPECT_FLOAT_EQ (shortcut->height, 10.0f);
    // The column ends at 5 + 12 + 14 + (210 - 24 - 14 - 16) = 187.
    const auto shortcutWidth = sv::ui::mono (10.0f, false, 0.1f).getStringWidthFloat ("Ctrl+O");
    EXPECT_NEAR (shortcut->x + shortcutWidth, 187.0f, 2.0f);
    EXPECT_EQ (maxAlphaIn (d.image, { 188, 2, 6, 22 }), 0); // nothing between the column and the chevron

    // The menu's own colour for an item is used while it isn't highlighted.
    Row coloured;
    coloured.colour = juce::Colours::red;
    d = drawRow (lnf, coloured);
    bool red = false;
    for (int x = 31; x < 90; ++x)
        for (int y = 6; y < 20; ++y)
            red = red || (d.at (x, y).getAlpha() > 200 && d.at (x, y).getRed() > 200 && d.at (x, y).getGreen() < 60);
    EXPECT_TRUE (red);

    // A separator is a faint 1 px line across the middle.
    Row separator;
    separator.separator = true;
    d = drawRow (lnf, separator);
    EXPECT_EQ (d.at (100, 13).getAlpha(), 0x14);
    EXPECT_EQ (d.at (100, 11).getAlpha(), 0);
    EXPECT_EQ (d.at (10, 13).getAlpha(), 0); // inset 6 from the row
    EXPECT_TRUE (d.runs.empty());
}

TEST (LookMenu, ANarrowRowHasNoTextColumn)
{
    Lnf lnf;
    Row row;
    row.width = 30; // the row is 20 wide
    row.highlighted = row.ticked = row.subMenu = true;
    row.shortcut = "X";
    auto d = drawRow (lnf, row);
    EXPECT_TRUE (d.runs.empty());
    EXPECT_GT (d.at (15, 13).getAlpha(), 0); // the highlight is still drawn
}

TEST (LookMenu, SectionHeaderIsUpperCaseMono)
{
    Lnf lnf;
    lnf.applyTheme (1);
    auto d = svtest::draw (200, 30, [&] (juce::Graphics& g) { lnf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "Built-in sounds"); });
    const auto* run = d.find ("BUILT-INSOUNDS");
    ASSERT_NE (run, nullptr);
    EXPECT_EQ (run->typeface, "Space Mono");
    EXPECT_EQ (run->style, "Bold");
    EXPECT_FLOAT_EQ (run->height, 9.5f);
    EXPECT_NEAR (run->x, 17.0f, 1.0f);
    EXPECT_GT (run->baseline, 6.0f);

    d = svtest::draw (30, 4, [&] (juce::Graphics& g) { lnf.drawPopupMenuSectionHeader (g, { 0, 0, 30, 4 }, "Tiny"); });
    EXPECT_TRUE (d.runs.empty());
}
} // namespace
