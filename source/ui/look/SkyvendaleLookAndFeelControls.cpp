// Buttons, switches and knobs: the looks a page picks with the button properties "ai", "glass",
// "primary" and "warn", and the knob size "size".

#include "ui/look/SkyvendaleLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour aiPink (0xFFF08AA8);   // ends the "ai" gradients
// The leading 0x66 is the alpha, 40%, the same strength as the accent wash that other switched-on
// buttons get in drawButtonBackground.
const juce::Colour warnWash (0x66F2A33A); // a switched-on "warn" button
const juce::Colour toggleOffTrack (0xFF3A3A40);

bool flag (const juce::Component& c, const char* name)
{
    // A property that was never set reads as false, so a plain button needs no setup. Changing a
    // property doesn't repaint the component; whoever sets it later has to do that.
    return (bool) c.getProperties().getWithDefault (name, false);
}

juce::Rectangle<float> box (float x, float y, float w, float h)
{
    // Callers subtract fixed insets from the bounds, so a button 4 px high would ask for a height
    // of -1; it becomes an empty rectangle.
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}

juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}
} // namespace

juce::Font SkyvendaleLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The framework measures with this font when it fits a button's width to its text.
    // drawButtonText picks its own fonts, and its size for buttons without a look property has to
    // stay equal to this one.
    return sv::ui::font (13.0f, sv::ui::medium, 0.0f);
}

// The first look that matches wins: "ai", then "glass" (which has a "primary" variant), then
// "primary", then the default face. The colour passed in is ignored, since the theme and the
// properties decide.
void SkyvendaleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto& t = *theme;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto enabled = button.isEnabled();

    if (flag (button, "ai"))
    {
        const auto a = enabled ? 1.0f : 0.45f;
        // Half the inset height as the corner radius makes the ends full half circles: a height of
        // 34 gives 14.5.
        const auto c = std::max ((h - 5.0f) / 2.0f, 0.0f);
        // down is tested before highlighted because a pressed button usually has the pointer over
        // it too. Pressing therefore makes the fill fainter than hovering does.
        g.setColour (white ((down ? 0.05f : highlighted ? 0.10f : 0.06f) * a));
        g.fillRoundedRectangle (box (2.5f, 2.5f, w - 5.0f, h - 5.0f), c);

        // A sheen that fades out halfway down: for a height of 34 it runs from y 2.5 to 17. Equal
        // x values at both ends keep the gradient vertical.
        g.setGradientFill ({ white (0.07f * a), 0.0f, 2.5f, white (0.0f), 0.0f, 2.5f + c, false });
        g.fillRoundedRectangle (box (3.5f, 3.5f, w - 7.0f, h - 7.0f), std::max (c - 1.0f, 0.0f));

        g.setGradientFill ({ t.accentLight.withAlpha ((highlighted ? 0.95f : 0.7f) * a), 2.5f, 2.5f + c,
                             aiPink.withAlpha ((highlighted ? 0.85f : 0.55f) * a), w - 2.5f, 2.5f + c, false });
        g.drawRoundedRectangle (box (3.0f, 3.0f, w - 6.0f, h - 6.0f), c, 1.2f);
        return;
    }

    const auto fill = box (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    // Half a pixel further in than the fill, so the 1 px stroke covers exactly the fill's
    // outermost pixel ring, from 1 to 2 on the left.
    const auto outline = box (1.5f, 1.5f, w - 3.0f, h - 3.0f);
    const auto c = std::max ((h - 2.0f) / 2.0f, 0.0f);
    const auto primary = flag (button, "primary");

    if (flag (button, "glass"))
    {
        const auto a = enabled ? 1.0f : 0.35f;
        if (primary)
        {
            g.setColour (t.accent.withAlpha ((highlighted ? 0.85f : 0.7f) * a));
            g.fillRoundedRectangle (fill, c);
            // Sets the colour for the outline that both variants share below; each branch must
            // leave its own outline colour selected.
            g.setColour (white (0.25f * a));
        }
        else
        {
            g.setColour (white ((down ? 0.04f : highlighted ? 0.11f : 0.06f) * a));
            g.fillRoundedRectangle (fill, c);
            g.setColour (white ((highlighted ? 0.22f : 0.13f) * a));
        }
        g.drawRoundedRectangle (outline, c, 1.0f);
        return;
    }

    if (primary)
    {
        // A disabled button loses its saturation and stays opaque, so what lies behind it doesn't
        // show through as it does with the "glass" look.
        auto colour = enabled ? t.accent : t.accent.withSaturation (0.2f);
        if (highlighted)
            colour = colour.brighter (0.12f);
        // Applied on top of the hover change, so a button pressed under the pointer is first
        // brightened, then darkened.
        if (down)
            colour = colour.darker (0.15f);
        g.setColour (colour);
        g.fillRoundedRectangle (fill, c);
        return;
    }

    // The default look doesn't dim when disabled: its text does.
    auto face = t.raised;
    if (highlighted)
        face = face.brighter (0.08f);
    if (down)
        face = face.darker (0.1f);
    g.setColour (face);
    g.fillRoundedRectangle (fill, c);
    // The wash is translucent and goes over the face, so hover and press shading stay visible on a
    // switched-on button. The outline comes last to stay crisp above it.
    if (button.getToggleState())
    {
        g.setColour (flag (button, "warn") ? warnWash : t.accent.withAlpha ((juce::uint8) 0x66));
        g.fillRoundedRectangle (fill, c);
    }
    g.setColour (t.line);
    g.drawRoundedRectangle (outline, c, 1.0f);
}

void SkyvendaleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& t = *theme;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto enabled = button.isEnabled();
    const auto text = button.getButtonText();

    if (flag (button, "ai"))
    {
        const auto f = sv::ui::font (h >= 34.0f ? 15.0f : 13.5f, sv::ui::medium, 0.0f);
        const auto tw = f.getStringWidthFloat (text);
        const auto s = 0.36f * f.getHeight();
        // Centres the sparkle, a 7 px gap and the text as one group. With w 200, s 5 and tw 100
        // the group is 117 wide and starts at 41.5; the text runs from 58.5 to 158.5, which leaves
        // 41.5 on the right as well.
        const auto x0 = (w - (2.0f * s + tw + 7.0f)) / 2.0f;
        const auto cy = h / 2.0f;
        const juce::Point<float> centre (x0 + s, cy);

        juce::Path sparkle;
        sparkle.startNewSubPath (x0 + s, cy - s);
        // All four curves use the centre as their control point, which pulls the sides inward and
        // turns the diamond of tips into a four-pointed star.
        sparkle.quadraticTo (centre, { x0 + 2.0f * s, cy });
        sparkle.quadraticTo (centre, { x0 + s, cy + s });
        sparkle.quadraticTo (centre, { x0, cy });
        sparkle.quadraticTo (centre, { x0 + s, cy - s });
        sparkle.closeSubPath();
        g.setGradientFill ({ t.accentLight, x0, cy - s, aiPink, x0 + 2.0f * s, cy + s, false });
        g.fillPath (sparkle);
        // A small dot at the upper right, filled with the same gradient. It reaches 0.35 s into
        // the gap before the text, under 2 px when s is 5.
        g.fillEllipse (x0 + 1.9f * s, cy - 1.15f * s, 0.45f * s, 0.45f * s);

        g.setFont (f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 0xF2 : 0x80)));
        // The 4 spare pixels keep a rounding difference in the measured width from cutting off the
        // last letter, as the text is drawn without an ellipsis.
        g.drawText (text, box (x0 + 2.0f * s + 7.0f, 0.0f, tw + 4.0f, h), juce::Justification::centredLeft, false);
        return;
    }

    const auto primary = flag (button, "primary");
    g.setFont (sv::ui::font (primary ? 15.0f : 13.0f, sv::ui::medium, 0.0f));
    g.setColour ((primary ? juce::Colours::white : t.text).withMultipliedAlpha (enabled ? 1.0f : 0.35f));
    g.drawText (text, box (0.0f, 0.0f, w, h), juce::Justification::centred, false);
}

void SkyvendaleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto& t = *theme;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto a = button.isEnabled() ? 1.0f : 0.4f;
    const auto on = button.getToggleState();

    // The switch sits at the right end; the label takes what is left.
    const auto sw = std::min (w, 34.0f);
    // Centres the 30 px track in the switch area: at a width of 100 it runs from 68 to 98. Below
    // 30 px the offset turns negative and the track sticks out equally on both sides.
    const juce::Rectangle<float> track ((w - sw) + (sw - 30.0f) / 2.0f, (h - 17.0f) / 2.0f, 30.0f, 17.0f);
    g.setColour ((on ? t.accent : toggleOffTrack).withMultipliedAlpha (a));
    g.fillRoundedRectangle (track, 8.5f);
    g.setColour (white (a));
    // The 13 px thumb keeps 2 px to the track's end in both states: it covers 2 to 15 when off and
    // 15 to 28 when on.
    g.fillEllipse (track.getX() + (on ? 15.0f : 2.0f), track.getY() + 2.0f, 13.0f, 13.0f);

    g.setFont (sv::ui::font (13.5f, sv::ui::medium, 0.0f));
    g.setColour ((highlighted ? t.text : t.text.withAlpha ((juce::uint8) 0xE0)).withMultipliedAlpha (a));
    g.drawText (button.getButtonText(), box (0.0f, 0.0f, w - sw, h), juce::Justification::centredLeft, true);
}

void SkyvendaleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                                              float endAngle, juce::Slider& slider)
{
    const auto& t = *theme;
    const auto a = slider.isEnabled() ? 1.0f : 0.35f;
    // The diameter the page wants, 60 when it sets none. From 50 up the knob counts as large,
    // which changes the label space, the number in the dial and the value text.
    const auto size = (int) slider.getProperties().getWithDefault ("size", 60);
    const auto large = size >= 50;
    const auto fx = (float) x;
    const auto fw = (float) width;

    // Knob, a 10 px gap and the label space, centred vertically; a knob shrinks to fit its bounds.
    const auto labelSpace = large ? 20.0f : 30.0f;
    // The smallest of three limits wins. For 80 by 100 px and size 60 these are 35 from the
    // height, 36 from the width and 30 from the size, so r is 30 and cy lies 35 px below y. The
    // outer max turns bounds that are too small into a radius of 0.
    const auto r = std::max (0.0f, std::min ({ ((float) height - labelSpace - 10.0f) / 2.0f, fw / 2.0f - 4.0f, (float) size / 2.0f }));
    const auto cx = fx + fw / 2.0f;
    const auto cy = (float) y + (float) height / 2.0f - (2.0f * r + 10.0f + labelSpace) / 2.0f + r;

    g.setColour (t.raised.withMultipliedAlpha (a));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (t.line.withMultipliedAlpha (a));
    g.drawEllipse (box (cx - r + 0.5f, cy - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f), 1.0f);

    const auto arcRadius = 0.78f * r;
    // Follows the radius, 2.7 px at r 30, but stays at 2 px or more so the arc of a small knob
    // remains visible.
    const auto stroke = std::max (0.09f * r, 2.0f);
    const juce::PathStrokeType arcStroke (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto angle = startAngle + position * (endAngle - startAngle);

    juce::Path trackArc;
    trackArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (white (0.08f * a));
    g.strokePath (trackArc, arcStroke);
    // The stroke has rounded ends, so even an arc of almost no length would show as an
    // accent-coloured blob at the start.
    if (position > 0.002f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour (t.accent.withMultipliedAlpha (a));
        g.strokePath (valueArc, arcStroke);
    }

    const auto dot = 1.5f * stroke;
    g.setColour (white (a));
    // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y: angle 0
    // puts the dot at the top, a quarter turn puts it at the right.
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre ({ cx + arcRadius * std::sin (angle), cy - arcRadius * std::cos (angle) }));

    const auto valueText = slider.getTextFromValue (slider.getValue());
    if (large)
    {
        g.setFont (sv::ui::mono ((size >= 91 ? 0.34f : 0.36f) * r, false, 0.08f));
        g.setColour (t.text.withMultipliedAlpha (a));
        // Keeps the part before the first space, so "12.5 dB" shows as "12.5" in the dial; a text
        // without a space is shown whole. The full text follows in lower case under the name.
        g.drawText (valueText.upToFirstOccurrenceOf (" ", false, false), box (cx - r, cy - 0.3f * r, 2.0f * r, 0.6f * r),
                    juce::Justification::centred, false);
    }

    g.setFont (sv::ui::mono (10.5f, false, 0.12f));
    g.setColour (t.textDim.withMultipliedAlpha (a));
    // The name takes 14 px from 8 px below the knob, so it ends at cy + r + 22, exactly where the
    // value line starts.
    g.drawText (slider.getName().toUpperCase(), box (fx, cy + r + 8.0f, fw, 14.0f), juce::Justification::centred, false);

    const auto y2 = cy + r + 22.0f;
    if (large)
    {
        g.setFont (sv::ui::font (12.0f, sv::ui::medium, 0.0f));
        g.setColour (t.text.withMultipliedAlpha (0.75f * a));
        g.drawText (valueText.toLowerCase(), box (fx, y2, fw, 16.0f), juce::Justification::centred, false);
    }
    else
    {
        g.setFont (sv::ui::mono (10.5f, false, 0.08f));
        g.setColour (t.text.withMultipliedAlpha (0.8f * a));
        // A small knob has no number in its dial, so this line is the one place its value appears,
        // with the unit's case kept.
        g.drawText (valueText, box (fx, y2, fw, 30.0f), juce::Justification::centredTop, false);
    }
}
