/*
 * Checks what the look-and-feel gives the framework: the colours each theme writes, the default
 * look it installs, its fonts, and how it paints text editors, tooltips and call-outs. The theme's
 * fields go through expectedColours, and the result is compared with what findColour returns after
 * applyTheme. Painting is tested by calling the look's methods on an image and sampling pixels.
 * Where a component has to find the look by itself, the look is set on its parent and removed
 * again at the end of the test.
 */
#include "LookTestSupport.h"

namespace
{
using Lnf = SkyvendaleLookAndFeel;

juce::Colour argb (juce::uint32 v)
{
    return juce::Colour (v);
}

// The framework colours every theme writes, computed here from the theme's own fields.
std::vector<std::pair<int, juce::Colour>> expectedColours (const sv::ui::Theme& t)
{
    // The dark base shared by menus, alerts, tooltips and bubbles: the theme's inset colour moved
    // 55 % of the way towards 0x101014. The entries below differ only in the alpha they give it,
    // such as 0xFB for menus and 0xF7 for tooltips.
    const auto base = t.inset.interpolatedWith (argb (0xFF101014), 0.55f);
    const auto black = juce::Colours::black;
    // Pairs of a framework colour id and its expected colour. A colour added to the themes needs a
    // row here and a higher count in the test that uses the list.
    return {
        { juce::PopupMenu::backgroundColourId, base.withAlpha ((juce::uint8) 0xFB) },
        { juce::PopupMenu::textColourId, t.text },
        { juce::PopupMenu::headerTextColourId, t.accentLight },
        { juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha ((juce::uint8) 0x47) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::AlertWindow::backgroundColourId, base.withAlpha ((juce::uint8) 0xFB) },
        { juce::AlertWindow::textColourId, t.text },
        { juce::AlertWindow::outlineColourId, t.line },
        { juce::TextEditor::backgroundColourId, black.withAlpha ((juce::uint8) 0x59) },
        { juce::TextEditor::textColourId, t.text },
        { juce::TextEditor::outlineColourId, t.line.brighter (0.4f) },
        { juce::TextEditor::focusedOutlineColourId, t.accent },
        { juce::CaretComponent::caretColourId, t.accent },
        { juce::TooltipWindow::backgroundColourId, base.withAlpha ((juce::uint8) 0xF7) },
        { juce::TooltipWindow::textColourId, t.text },
        { juce::TooltipWindow::outlineColourId, t.line },
        { juce::BubbleComponent::backgroundColourId, base },
        { juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack },
        { juce::ResizableWindow::backgroundColourId, t.inset.interpolatedWith (argb (0xFF0D0D11), 0.6f) },
        { juce::DocumentWindow::textColourId, t.text },
        { juce::ComboBox::outlineColourId, t.line.brighter (0.3f) },
        { juce::ComboBox::textColourId, t.text },
        { juce::ComboBox::arrowColourId, t.accentLight },
        { juce::ComboBox::focusedOutlineColourId, t.accent },
        { juce::Label::textColourId, t.text.withAlpha ((juce::uint8) 0xBF) },
        { juce::ListBox::backgroundColourId, black.withAlpha ((juce::uint8) 0x47) },
        { juce::ListBox::outlineColourId, t.line },
        { juce::ListBox::textColourId, t.text },
        { juce::ToggleButton::textColourId, t.text },
        { juce::ToggleButton::tickColourId, juce::Colours::white },
        { juce::ToggleButton::tickDisabledColourId, t.line.brighter (0.6f) },
        { juce::ScrollBar::thumbColourId, t.accent.withAlpha ((juce::uint8) 0x80) },
        { juce::TextButton::buttonColourId, t.inset.brighter (0.15f) },
        { juce::TextButton::textColourOffId, t.text },
    };
}

TEST (LookColours, EveryThemeWritesAllThirtyFourColours)
{
    Lnf lnf;
    // A new look starts in violet, theme 0, without a call to applyTheme.
    EXPECT_STREQ (lnf.theme->name, "violet");
    // Start from another theme each time, so a colour a theme forgets to write shows up.
    for (int i : { 3, 0, 2, 1, 3 })
    {
        // Adds the theme's index to any failure message from this pass.
        SCOPED_TRACE (i);
        lnf.applyTheme (i);
        // Compares pointers: the look refers to the shared theme object and holds no copy of it.
        EXPECT_EQ (lnf.theme, sv::ui::theme (i));
        const auto colours = expectedColours (*lnf.theme);
        ASSERT_EQ (colours.size(), 34u);
        for (const auto& [id, colour] : colours)
            EXPECT_EQ (lnf.findColour (id).getARGB(), colour.getARGB()) << juce::String::toHexString (id);
    }
}

TEST (LookColours, AmberAndTheNamedValues)
{
    Lnf lnf;
    lnf.applyTheme (2);
    // Literal values, so that a mistake made in both the theme code and expectedColours would
    // still show. Amber's accent 0xF2A33A at alpha 0x80 gives this number.
    EXPECT_EQ (lnf.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x80F2A33Au);
    EXPECT_EQ (lnf.findColour (juce::Label::textColourId).getARGB(), 0xBFF4F1EEu);
    lnf.applyTheme (0);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xFF8B5CF6u);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x478B5CF6u);
    // Only indices 0 to 3 name themes. A larger one must still select a theme and not leave violet
    // from the calls above.
    lnf.applyTheme (9);
    EXPECT_STREQ (lnf.theme->name, "sky");
}

TEST (LookInstall, InstallSetsTheDefaultAndTeardownClearsOnlyItsOwn)
{
    // Lives outside the block below and so outlasts the first look. It must be given back before
    // that look is destroyed.
    juce::Component editor;
    {
        Lnf lnf;
        lnf.install (editor);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lnf);
        EXPECT_EQ (&editor.getLookAndFeel(), &lnf);
        // This colour is not in the list of theme colours above: black at alpha 0x1F behind
        // selected text.
        EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x1F000000u);
        EXPECT_EQ (lnf.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x808B5CF6u);

        // Text the framework draws in its default font is Space Grotesk Light.
        auto typeface = lnf.getTypefaceForFont (juce::Font (14.0f));
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Space Grotesk");
        EXPECT_EQ (typeface->getStyle(), "Light");

        // Has to come before the end of the block, or the framework would keep a default look that
        // no longer exists.
        lnf.uninstall (editor);
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &lnf);
    }

    // A second look installed later stays the default when the first is taken down.
    Lnf first, second;
    juce::Component other;
    first.install (editor);
    second.install (other);
    // At this point the default is the second look. The first one must see that the default isn't
    // itself and leave it alone, though it still lets go of its own editor.
    first.uninstall (editor);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second);
    second.uninstall (other);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &second);
}

// Asks the look for each font directly. No window or menu is opened, and the button is only an
// argument that the method's signature needs.
TEST (LookFonts, FontsOfTheFrameworkControls)
{
    Lnf lnf;
    juce::TextButton button;
    const struct
    {
        juce::Font font;
        float height;
        const char* style;
    } cases[] = {
        { lnf.getTextButtonFont (button, 30), 13.0f, "Medium" },
        { lnf.getAlertWindowTitleFont(), 19.0f, "Medium" },
        { lnf.getAlertWindowMessageFont(), 14.0f, "Light" },
        { lnf.getAlertWindowFont(), 13.5f, "Light" },
        { lnf.getPopupMenuFont(), 13.5f, "Medium" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        // The resolved typeface is asked for its style, which shows that the intended weight was
        // really found.
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style) << c.height;
    }
    // Kerning is a fraction of the font's height, so at 19 px the letters move 0.19 px closer
    // together.
    EXPECT_FLOAT_EQ (lnf.getAlertWindowTitleFont().getExtraKerningFactor(), -0.01f);
    // 0 asks for none of the window style flags.
    EXPECT_EQ (lnf.getAlertBoxWindowFlags(), 0);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 7);
}

// Stands in for the framework's device selector: only its run-time class name matters.
struct FakeAudioDeviceSelectorPanel : juce::Component
{
};

// Builds two small trees. In the first, "middle" stands between the selector and the controls, so
// looking at the direct parent alone would not be enough. The second tree has no selector in it.
TEST (LookFonts, ComboAndLabelFontsChangeOnlyInsideTheDeviceSelector)
{
    Lnf lnf;
    FakeAudioDeviceSelectorPanel selector;
    juce::Component middle, elsewhere;
    selector.addAndMakeVisible (middle);
    juce::ComboBox inside, outside;
    juce::Label insideLabel, outsideLabel;
    middle.addAndMakeVisible (inside);
    middle.addAndMakeVisible (insideLabel);
    elsewhere.addAndMakeVisible (outside);
    elsewhere.addAndMakeVisible (outsideLabel);
    // The framework's combo box font depends on the box's height, so the boxes need a real size.
    inside.setSize (200, 24);
    outside.setSize (200, 24);
    // An unusual font, so that the label's own font can't be mistaken for one the look chose.
    outsideLabel.setFont (juce::Font (21.0f, juce::Font::italic));

    const auto grotesk = lnf.getComboBoxFont (inside);
    EXPECT_EQ (grotesk.getTypefacePtr()->getName(), "Space Grotesk");
    EXPECT_EQ (grotesk.getTypefacePtr()->getStyle(), "Light");
    EXPECT_FLOAT_EQ (grotesk.getHeight(), 14.0f);
    EXPECT_EQ (lnf.getLabelFont (insideLabel).getTypefacePtr()->getStyle(), "Light");

    const auto framework = lnf.getComboBoxFont (outside);
    // The qualified call goes past the override and gives the framework's own answer to compare
    // with.
    EXPECT_EQ (framework, lnf.juce::LookAndFeel_V4::getComboBoxFont (outside));
    EXPECT_EQ (lnf.getLabelFont (outsideLabel), outsideLabel.getFont());

    // The control itself is not looked at, only its ancestors.
    EXPECT_FALSE (Lnf::insideAudioDeviceSelector (selector));
    EXPECT_TRUE (Lnf::insideAudioDeviceSelector (middle));
}

TEST (LookTextEditor, BackgroundAndOutlineFollowColourFocusAndEnablement)
{
    Lnf lnf;
    juce::Component parent;
    juce::TextEditor editor;
    // The look is set on the parent and the editor inherits it, so colours not set on the editor
    // itself come from this look.
    parent.setLookAndFeel (&lnf);
    parent.setSize (120, 40);
    parent.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 120, 40);
    // Paints the editor in its current state, background first and outline over it. It is called
    // again after each change, so each check sees a fresh image.
    const auto paint = [&]
    {
        return svtest::draw (120, 40,
                             [&] (juce::Graphics& g)
                             {
                                 lnf.fillTextEditorBackground (g, 120, 40, editor);
                                 lnf.drawTextEditorOutline (g, 120, 40, editor);
                             });
    };

    auto d = paint();
    EXPECT_EQ (d.at (60, 20).getAlpha(), 0x59); // black at 0x59 inside
    EXPECT_EQ (d.at (1, 1).getAlpha(), 0);      // the corner (12) is cut
    EXPECT_GT (d.at (60, 0).getAlpha(), 0x59);  // the outline on top
    const auto outline = lnf.findColour (juce::TextEditor::outlineColourId);
    // The outline is translucent and lies over the black fill, so its red comes back only roughly.
    // That is why the tolerance is 12.
    EXPECT_NEAR (d.at (60, 0).getRed(), outline.getRed(), 12);

    // A colour set on the editor goes before the look's. With the background gone, the outline
    // must still be drawn, which shows that the two are decided separately.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    d = paint();
    EXPECT_EQ (d.at (60, 20).getAlpha(), 0); // no background
    EXPECT_GT (d.at (60, 0).getAlpha(), 0);  // the outline stays

    parent.setEnabled (false); // a disabled parent: no outline either
    d = paint();
    EXPECT_EQ (d.at (60, 0).getAlpha(), 0);
    parent.setEnabled (true);
    editor.setEnabled (false);
    d = paint();
    EXPECT_EQ (d.at (60, 0).getAlpha(), 0);
    // Enabled again so that in the next check only the transparent outline colour can be the
    // reason for an empty edge.
    editor.setEnabled (true);

    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    d = paint();
    EXPECT_EQ (d.at (60, 0).getAlpha(), 0);
    // JUCE wants a component to let go of its look before the look is destroyed.
    parent.setLookAndFeel (nullptr);
}

TEST (LookTooltip, BoundsOpenAwayFromTheMouseAndStayInside)
{
    Lnf lnf;
    const juce::String tip = "Play the song from the start";
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto atTopLeft = lnf.getTooltipBounds (tip, { 100, 100 }, parent);
    // Takes the padding off the bounds to get the text's size, 26 px across and 18 down. The
    // expected positions can then be written without knowing how wide the font sets this text.
    const auto tw = atTopLeft.getWidth() - 26;
    const auto th = atTopLeft.getHeight() - 18;
    ASSERT_GT (tw, 50);
    ASSERT_GT (th, 8);
    // The text may be at most 340 px wide.
    EXPECT_LE (tw, 340);

    // The tooltip opens 16 px right of and 20 px below the mouse. On the other sides its own size
    // is subtracted too: its right edge ends 12 px left of the mouse (tw + 26 + 12 = tw + 38), and
    // its bottom 8 px above it (th + 18 + 8 = th + 26). The rows at 500, 400 and 501, 401 lie on
    // either side of the switch.
    const struct
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    } cases[] = {
        { { 100, 100 }, { 116, 120 } },           // right of and below the mouse
        { { 900, 100 }, { 900 - tw - 38, 120 } }, // right half: to the left
        { { 100, 700 }, { 116, 700 - th - 26 } }, // lower half: above
        { { 990, 790 }, { 990 - tw - 38, 790 - th - 26 } },
        { { 501, 401 }, { 501 - tw - 38, 401 - th - 26 } },
        { { 500, 400 }, { 516, 420 } }, // the centre itself counts as left and above
        { { 5, 790 }, { 21, 790 - th - 26 } },
    };
    for (const auto& c : cases)
    {
        const auto b = lnf.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (b.getPosition(), c.topLeft) << c.mouse.toString();
        EXPECT_TRUE (parent.contains (b)) << b.toString();
    }

    // Clamped inside a parent area that doesn't start at 0; cut when wider than it.
    const juce::Rectangle<int> small (200, 300, 120, 30);
    // The text needs more than 120 px, so both sides are cut to the area. A box of exactly that
    // size fits in one place only, at the area's own corner (200, 300).
    const auto b = lnf.getTooltipBounds (tip + " and again and again", { 210, 310 }, small);
    EXPECT_EQ (b.getWidth(), 120);
    EXPECT_EQ (b.getHeight(), 30);
    EXPECT_EQ (b.getPosition(), small.getPosition());
    // Here only containment is checked, in an area that is large enough but starts at (200, 300).
    const auto near = lnf.getTooltipBounds (tip, { 250, 305 }, { 200, 300, 400, 300 });
    EXPECT_TRUE (juce::Rectangle<int> (200, 300, 400, 300).contains (near));
}

TEST (LookTooltip, DrawsThePanelAndTheText)
{
    Lnf lnf;
    // Only the size of the bounds is used, so the mouse position can stay at its default.
    const auto b = lnf.getTooltipBounds ("Record a take", {}, { 0, 0, 800, 600 });
    auto d = svtest::draw (b.getWidth(), b.getHeight(),
                           [&] (juce::Graphics& g) { lnf.drawTooltip (g, "Record a take", b.getWidth(), b.getHeight()); });
    // 3 px from the right edge lies beyond the text, so this is the panel's own alpha without
    // glyphs.
    EXPECT_EQ (d.at (b.getWidth() - 3, b.getHeight() / 2).getAlpha(), 0xF7);
    EXPECT_EQ (d.at (0, 0).getAlpha(), 0);    // corner 7
    const auto* run = d.find ("Recordatake"); // spaces draw no glyph
    ASSERT_NE (run, nullptr);
    EXPECT_EQ (run->style, "Light");
    EXPECT_FLOAT_EQ (run->height, 12.5f);
    EXPECT_NEAR (run->x, 12.0f, 1.0f);
}

TEST (LookCallOut, BorderCornerAndShadow)
{
    Lnf lnf;
    juce::Component parent, content;
    parent.setLookAndFeel (&lnf);
    parent.setSize (400, 300);
    content.setSize (120, 60);
    // Passing a parent makes the box a child of it and so lets it use the parent's look. The
    // parent is declared first and outlives the box.
    juce::CallOutBox box (content, { 180, 40, 20, 20 }, &parent);
    EXPECT_EQ (lnf.getCallOutBoxBorderSize (box), 22);
    EXPECT_FLOAT_EQ (lnf.getCallOutBoxCornerSize (box), 12.0f);

    juce::Path square;
    // A plain square from 10 to 50 stands in for the bubble, which makes the edges of the fill and
    // the shadow easy to place.
    square.addRectangle (10.0f, 10.0f, 40.0f, 40.0f);
    juce::Image unused;
    auto d = svtest::draw (60, 60, [&] (juce::Graphics& g) { lnf.drawCallOutBoxBackground (box, g, square, unused); });
    EXPECT_EQ (d.at (30, 30).getARGB(), lnf.menuBaseColour().getARGB());
    // The square ends at 50 and its shadow, moved down by 3, at 53. Row 51 therefore shows the
    // shadow alone at 0x59, and row 54 must be empty, which rules out a wide blur.
    EXPECT_EQ (d.at (30, 51).getAlpha(), 0x59); // the shadow 3 px below
    EXPECT_EQ (d.at (30, 54).getAlpha(), 0);
    parent.setLookAndFeel (nullptr);
}
} // namespace
