/*
 * Colours, fonts and drawing for alerts, text fields, tooltips and call-outs, plus the steps that
 * put the look in place and take it away. Theme colours reach the screen by two routes:
 * applyThemeColours copies them into framework colour ids, which findColour reads back, while
 * other drawing code reads the theme pointer directly. A theme change must therefore move the
 * pointer and rewrite the ids, as applyTheme does. Tooltips take two calls, one to measure the box
 * and one to paint it, and both build their text through the same layout helper. Each install
 * needs a matching uninstall while this object still exists.
 */
#include "ui/look/SkyvendaleLookAndFeel.h"

#include <algorithm>
#include <typeinfo>

namespace
{
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    // The cast selects the 8-bit overload of withAlpha; a plain int would be ambiguous between
    // that one and the float one. The alpha is replaced, not multiplied, so 0x80 gives about half
    // opacity whatever the colour had before.
    return c.withAlpha ((juce::uint8) alpha);
}

juce::TextLayout tooltipLayout (const juce::String& text, juce::Justification justification, juce::Colour colour, float width)
{
    juce::AttributedString s;
    s.setJustification (justification);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, sv::ui::font (12.5f, sv::ui::light, 0.0f), colour);
    juce::TextLayout layout;
    // Balancing evens out the line lengths, so a tip that needs two lines doesn't end in a single
    // stray word. The result can be narrower than width, which is why getTooltipBounds asks the
    // layout for its size.
    layout.createLayoutWithBalancedLineLengths (s, width);
    return layout;
}
} // namespace

// The member initialiser has already pointed theme at theme 0 when this body runs, so
// applyThemeColours has a theme to read.
SkyvendaleLookAndFeel::SkyvendaleLookAndFeel()
{
    // A look that isn't installed yet still draws in its theme's colours.
    applyThemeColours();
}

SkyvendaleLookAndFeel::~SkyvendaleLookAndFeel() = default;

void SkyvendaleLookAndFeel::install (juce::Component& editor)
{
    // Set here and not in applyThemeColours because it is the same black wash in every theme.
    setColour (juce::TextEditor::highlightColourId, withAlphaByte (juce::Colours::black, 0x1F));
    // Text the framework draws in its default font comes out in Space Grotesk Light.
    setDefaultSansSerifTypeface (sv::ui::font (14.0f, sv::ui::light, 0.0f).getTypefacePtr());
    applyThemeColours();
    // Setting the look tells the editor and its children that their look changed, so the colours
    // and typeface have to be in place before this. Neither this call nor the next takes
    // ownership.
    editor.setLookAndFeel (this);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

void SkyvendaleLookAndFeel::uninstall (juce::Component& editor)
{
    // Another instance may have been installed since, for example by a second editor in the same
    // process; clearing the default then would take that one's look away.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // With no look of its own the editor falls back to its parent's or the default one. Clearing
    // the default first keeps that fallback from leading straight back to this object.
    editor.setLookAndFeel (nullptr);
}

void SkyvendaleLookAndFeel::applyTheme (int index)
{
    // Code that reads theme while painting follows the new pointer by itself, but the colour ids
    // hold copies and must be written again. Nothing here triggers a repaint.
    theme = sv::ui::theme (index);
    applyThemeColours();
}

juce::Colour SkyvendaleLookAndFeel::menuBaseColour() const
{
    // Takes 45% of the theme's inset colour and 55% of a near-black, so menus keep a hint of the
    // theme. For an opaque inset, a channel of 64 mixed with 16 comes out near 38.
    return theme->inset.interpolatedWith (juce::Colour (0xFF101014), 0.55f);
}

void SkyvendaleLookAndFeel::applyThemeColours()
{
    // These are defaults for the whole look: a colour that a component sets on itself still wins
    // in its findColour. Running this again simply overwrites the earlier values.
    const auto& t = *theme;
    const auto base = menuBaseColour();
    const auto black = juce::Colours::black;

    setColour (juce::PopupMenu::backgroundColourId, withAlphaByte (base, 0xFB));
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::headerTextColourId, t.accentLight);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (t.accent, 0x47));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::AlertWindow::backgroundColourId, withAlphaByte (base, 0xFB));
    setColour (juce::AlertWindow::textColourId, t.text);
    setColour (juce::AlertWindow::outlineColourId, t.line);
    setColour (juce::TextEditor::backgroundColourId, withAlphaByte (black, 0x59));
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::outlineColourId, t.line.brighter (0.4f));
    setColour (juce::TextEditor::focusedOutlineColourId, t.accent);
    setColour (juce::CaretComponent::caretColourId, t.accent);
    setColour (juce::TooltipWindow::backgroundColourId, withAlphaByte (base, 0xF7));
    setColour (juce::TooltipWindow::textColourId, t.text);
    setColour (juce::TooltipWindow::outlineColourId, t.line);
    setColour (juce::BubbleComponent::backgroundColourId, base);
    // The framework's own combo box drawing still runs, so a transparent fill leaves the outline,
    // text and arrow over whatever lies behind the box.
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ResizableWindow::backgroundColourId, t.inset.interpolatedWith (juce::Colour (0xFF0D0D11), 0.6f));
    setColour (juce::DocumentWindow::textColourId, t.text);
    setColour (juce::ComboBox::outlineColourId, t.line.brighter (0.3f));
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::arrowColourId, t.accentLight);
    setColour (juce::ComboBox::focusedOutlineColourId, t.accent);
    setColour (juce::Label::textColourId, withAlphaByte (t.text, 0xBF));
    setColour (juce::ListBox::backgroundColourId, withAlphaByte (black, 0x47));
    setColour (juce::ListBox::outlineColourId, t.line);
    setColour (juce::ListBox::textColourId, t.text);
    setColour (juce::ToggleButton::textColourId, t.text);
    setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    setColour (juce::ToggleButton::tickDisabledColourId, t.line.brighter (0.6f));
    setColour (juce::ScrollBar::thumbColourId, withAlphaByte (t.accent, 0x80));
    setColour (juce::TextButton::buttonColourId, t.inset.brighter (0.15f));
    setColour (juce::TextButton::textColourOffId, t.text);
}

//==============================================================================
void SkyvendaleLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                          juce::TextLayout& layout)
{
    const auto w = (float) alert.getWidth();
    const auto h = (float) alert.getHeight();
    // The half-pixel inset puts the 1 px stroke on whole pixels: at a width of 400 the box runs
    // from 0.5 to 399.5 and its left edge covers 0 to 1. The clamp keeps a tiny alert from giving
    // a negative size.
    const juce::Rectangle<float> box (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (box, 14.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x1A));
    g.drawRoundedRectangle (box, 14.0f, 1.0f);
    g.setColour (theme->accent);
    // The accent bar starts at x 24, in line with the left edge of the text below.
    g.fillRoundedRectangle ({ 24.0f, 1.0f, 36.0f, 3.0f }, 1.5f);

    // The text spans the alert less 24 px a side, wherever the framework put the text area.
    layout.draw (g, { 24.0f, (float) textArea.getY(), std::max (w, 48.0f) - 48.0f, (float) textArea.getHeight() });
}

int SkyvendaleLookAndFeel::getAlertBoxWindowFlags()
{
    // No window style flags, so the framework adds neither a taskbar entry nor a drop shadow to
    // the alert's window.
    return 0;
}

juce::Font SkyvendaleLookAndFeel::getAlertWindowTitleFont()
{
    return sv::ui::font (19.0f, sv::ui::medium, -0.01f);
}

juce::Font SkyvendaleLookAndFeel::getAlertWindowMessageFont()
{
    return sv::ui::font (14.0f, sv::ui::light, 0.0f);
}

juce::Font SkyvendaleLookAndFeel::getAlertWindowFont()
{
    return sv::ui::font (13.5f, sv::ui::light, 0.0f);
}

//==============================================================================
void SkyvendaleLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // An editor given a transparent background draws no fill, so it can sit on a panel that paints
    // its own.
    if (colour.getAlpha() == 0)
        return;
    g.setColour (colour);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 12.0f);
}

void SkyvendaleLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    const auto focused = editor.hasKeyboardFocus (true);
    const auto colour = editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId);
    // isEnabled() is false when the editor or any of its parents is disabled.
    if (colour.getAlpha() == 0 || !editor.isEnabled())
        return;
    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), 12.0f, focused ? 1.5f : 1.0f);
}

//==============================================================================
bool SkyvendaleLookAndFeel::insideAudioDeviceSelector (const juce::Component& control)
{
    // The walk starts at the parent and ends with false at the top, so a control not yet added
    // anywhere gets the normal fonts. typeid on the dereferenced pointer gives the run-time class.
    // Its name may be decorated differently by each compiler, hence a search for a part of it and
    // not a comparison.
    for (auto* c = control.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (juce::String (typeid (*c).name()).contains ("AudioDeviceSelector"))
            return true;
    return false;
}

juce::Font SkyvendaleLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (insideAudioDeviceSelector (box))
        return sv::ui::font (14.0f, sv::ui::light, 0.0f);
    return juce::LookAndFeel_V4::getComboBoxFont (box);
}

juce::Font SkyvendaleLookAndFeel::getLabelFont (juce::Label& label)
{
    // A combo box shows its text in a child label, so this answer has to match getComboBoxFont
    // inside the selector.
    if (insideAudioDeviceSelector (label))
        return sv::ui::font (14.0f, sv::ui::light, 0.0f);
    return label.getFont();
}

//==============================================================================
juce::Rectangle<int> SkyvendaleLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                              juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText, juce::Justification::left, theme->text, 340.0f);
    const auto tw = (int) layout.getWidth();
    const auto th = (int) layout.getHeight();
    // The padding is 2 px more each way than the 24 and 16 that drawTooltip takes off again. That
    // covers the fraction lost in the int casts: a text 100.7 wide gives tw 100 and w 126, and is
    // painted in 102, so it wraps as measured.
    const auto w = std::min (tw + 26, parentArea.getWidth());
    const auto h = std::min (th + 18, parentArea.getHeight());

    // Away from the mouse, toward the middle of the parent area, then kept inside it.
    auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - tw - 38 : screenPos.x + 16;
    // With tw 100 and th 15, a pointer at x 900 in an area 1000 wide gives x 762 and a right edge
    // at 888, 12 px short of the pointer. At y 700 of 800 it gives y 659 and a bottom edge at 692,
    // 8 px above it.
    auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - th - 26 : screenPos.y + 20;
    // w and h were capped to the area before, so the upper limit never falls below the lower one;
    // a tip as wide as the area lands on its left edge.
    x = std::max (parentArea.getX(), std::min (x, parentArea.getRight() - w));
    y = std::max (parentArea.getY(), std::min (y, parentArea.getBottom() - h));
    return { x, y, w, h };
}

void SkyvendaleLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> box (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f));
    // Asks the look itself, as no component is passed in, so a colour set on one tooltip window
    // has no effect here.
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x1A));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);

    const auto textWidth = std::max (width - 24.0f, 0.0f);
    tooltipLayout (text, juce::Justification::centredLeft, theme->text, textWidth)
        .draw (g, { 12.0f, 8.0f, textWidth, std::max (height - 16.0f, 0.0f) });
}

//==============================================================================
void SkyvendaleLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    // The shadow is a flat copy of the outline, arrow included, 3 px lower. It must come first so
    // that the body painted next leaves just its lower rim showing.
    g.setColour (withAlphaByte (juce::Colours::black, 0x59));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 3.0f));
    g.setColour (menuBaseColour());
    g.fillPath (path);
    g.setColour (withAlphaByte (juce::Colours::white, 0x1F));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

int SkyvendaleLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // The framework keeps this margin around the content; the arrow and the 3 px shadow are drawn
    // inside it.
    return 22;
}

float SkyvendaleLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 12.0f;
}
