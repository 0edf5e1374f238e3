/*
 * Draws the help dot and, on a release inside it, runs the owner's action or opens a call-out with
 * the explanation. The theme is looked up through the dot's look-and-feel at each paint and when a
 * bubble is made, so a bubble keeps the colours it was built with. The bubble holds its own
 * laid-out text and does not refer back to the dot.
 */
#include "ui/widgets/Help.h"

#include "ui/look/SkyvendaleLookAndFeel.h"

namespace
{
const sv::ui::Theme* themeOf (const juce::Component& c)
{
    // Under a look-and-feel of another class there is no theme to read, so theme 0 stands in.
    if (auto* look = dynamic_cast<SkyvendaleLookAndFeel*> (&c.getLookAndFeel()))
        return look->theme;
    return sv::ui::theme (0);
}

/** The text of a help dot, laid out once in its theme; lives in the call-out box that shows it. */
class HelpBubble : public juce::Component
{
public:
    HelpBubble (const sv::ui::Theme* t, const juce::AttributedString& text) : theme (t)
    {
        // Lines wrap at 300 px at most and are balanced in length, so the bubble may come out
        // narrower.
        layout.createLayoutWithBalancedLineLengths (text, 300.0f);
        // The margins match the offsets in paint: a layout of 200 x 50 gives a bubble of 208 x 56,
        // and paint takes the 8 and 6 off again.
        setSize ((int) (layout.getWidth() + 8.0f), (int) (layout.getHeight() + 6.0f));
    }

    void paint (juce::Graphics& g) override
    {
        layout.draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) getWidth() - 8.0f, (float) getHeight() - 6.0f));
    }

    const sv::ui::Theme* theme;
    juce::TextLayout layout;
};
} // namespace

HelpDot::HelpDot (juce::String t, juce::String b) : title (std::move (t)), body (std::move (b))
{
    setSize (16, 16);
}

void HelpDot::mouseEnter (const juce::MouseEvent&)
{
    // Paint reads the hover state itself, so entering and leaving only need to ask for a redraw.
    repaint();
}

void HelpDot::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

std::unique_ptr<juce::Component> HelpDot::makeBubble() const
{
    const auto* theme = themeOf (*this);
    juce::AttributedString text;
    text.setLineSpacing (3.0f);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    if (title.isNotEmpty())
        text.append (title + "\n", sv::ui::font (15.0f, sv::ui::medium, 0.0f), theme->text);
    text.append (body, sv::ui::font (13.0f, sv::ui::light, 0.0f), theme->text.withAlpha ((juce::uint8) 0xD1));
    return std::make_unique<HelpBubble> (theme, text);
}

void HelpDot::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even when the mouse has left it.
    // The far edges are outside: on a 16 px dot, x = 16 does not count.
    const auto at = e.getPosition();
    if (at.x < 0 || at.y < 0 || at.x >= getWidth() || at.y >= getHeight())
        return; // only a release inside counts
    if (onClick)
    {
        onClick();
        return;
    }
    // Returns without waiting; the call-out box takes ownership of the bubble. With no parent
    // given, the area it points to is in screen coordinates.
    juce::CallOutBox::launchAsynchronously (makeBubble(), getScreenBounds(), nullptr);
}

void HelpDot::paint (juce::Graphics& g)
{
    const auto* theme = themeOf (*this);
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    const auto hovered = isMouseOver();
    const auto ring = hovered ? juce::Colours::white : theme->accentLight.withAlpha ((juce::uint8) 0xE6);
    g.setColour (hovered ? theme->accent : juce::Colours::white.withAlpha ((juce::uint8) 0x17));
    g.fillEllipse (r);
    g.setColour (ring);
    g.drawEllipse (getLocalBounds().toFloat().reduced (1.0f), 1.0f);
    // The mark grows with the dot: a height of 16 gives 15 * 0.72 = 10.8.
    g.setFont (sv::ui::font (((float) getHeight() - 1.0f) * 0.72f, sv::ui::medium, 0.0f));
    g.drawText ("?", juce::Rectangle<float> (0.5f, 0.0f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f),
                juce::Justification::centred, false);
}
