/*
 * Draws one clickable tile of the hub, with an icon badge, a title and a subtitle, and reports a
 * click through onClick. No hover flag is stored: entering and leaving only ask for a repaint, and
 * painting looks up the mouse and the enabled state afresh. The icon is chosen by number and drawn
 * from paths in fractions of its box, so it scales with that box.
 */
#include "ui/pages/vocals/VocalsHub.h"

#include <cmath>

HubTile::HubTile (const sv::ui::Theme*& t, int i, juce::String heading, juce::String sub, bool usesHelper)
    : ai (usesHelper), theme (t), icon (i), title (std::move (heading)), subtitle (std::move (sub))
{
}

void HubTile::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void HubTile::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

// JUCE sends the release to the component that was pressed, even when the mouse has left it, so
// the bounds test lets a user drag off the tile to cancel the click.
void HubTile::mouseUp (const juce::MouseEvent& e)
{
    // isEnabled also asks the parents: a tile in a disabled hub does nothing.
    if (isEnabled() && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void HubTile::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const bool enabled = isEnabled();
    // Fades the whole tile when it is disabled, because each opacity below is multiplied by it: an
    // outline of 51 out of 255 is 0.2 when enabled and would be 0.08 at this factor.
    const float d = enabled ? 1.0f : 0.4f;
    const bool hover = enabled && isMouseOver (true);
    const auto alpha = [d] (int outOf255) { return (float) outOf255 / 255.0f * d; };
    const auto white = juce::Colours::white;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (ai ? t.accent.withAlpha (alpha (hover ? 56 : 36)) : white.withAlpha (alpha (hover ? 20 : 10)));
    g.fillRoundedRectangle (bounds.reduced (1.0f), 12.0f);
    g.setColour (ai ? t.accentLight.withAlpha (alpha (hover ? 178 : 102)) : white.withAlpha (alpha (hover ? 51 : 26)));
    // The 1 px line is centred on its path, so an inset of 1.5 puts its outer edge at 1 px,
    // exactly on the edge of the fill.
    g.drawRoundedRectangle (bounds.reduced (1.5f), 12.0f, 1.0f);

    // Centred by height: in a tile 64 high the badge runs from 13 to 51. It ends at x 53, which
    // leaves 12 px before the text at 65.
    const juce::Rectangle<float> badge (15.0f, (float) (getHeight() / 2 - 19), 38.0f, 38.0f);
    g.setColour (ai ? t.accent.withMultipliedAlpha (0.85f * d) : white.withAlpha (alpha (0x14)));
    g.fillRoundedRectangle (badge, 10.0f);
    drawIcon (g, badge.reduced (9.0f), icon, white.withAlpha (0.92f * d));

    const int textWidth = std::max (0, getWidth() - 76);
    // The title sits at the bottom of the upper part and the subtitle at the top of the lower one,
    // so the two lines meet at this split. A tile 64 high gives 0.52 * 62 = 32, so the split is at
    // y 33.
    const int titleHeight = (int) (0.52f * (float) (getHeight() - 2));
    g.setFont (sv::ui::font (14.5f, sv::ui::medium, 0.0f));
    g.setColour (t.text.withMultipliedAlpha (d));
    g.drawText (title, 65, 1, textWidth, titleHeight, juce::Justification::bottomLeft, true);
    g.setFont (sv::ui::font (11.5f, sv::ui::light, 0.0f));
    g.setColour (t.textDim.withMultipliedAlpha (d));
    g.drawText (subtitle, 65, 1 + titleHeight, textWidth, std::max (0, getHeight() - 2 - (1 + titleHeight)), juce::Justification::topLeft,
                true);
}

// A number without a case draws nothing, so a new icon needs its own case here.
void HubTile::drawIcon (juce::Graphics& g, juce::Rectangle<float> r, int which, juce::Colour colour)
{
    const juce::PathStrokeType thin (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thick (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto at = [&] (float fx, float fy) { return juce::Point<float> (x + fx * w, y + fy * h); };
    g.setColour (colour);
    juce::Path p;
    switch (which)
    {
        case 0: // two notes and a pen
            g.fillRoundedRectangle ({ x, y + 0.62f * h, 0.32f * w, 0.14f * h }, 0.05f * h);
            g.fillRoundedRectangle ({ x + 0.12f * w, y + 0.34f * h, 0.3f * w, 0.14f * h }, 0.05f * h);
            p.startNewSubPath (at (0.55f, 0.95f));
            p.lineTo (at (0.98f, 0.08f));
            g.strokePath (p, thick);
            break;
        case 1: // a speech bubble with a dot
            // The body ends at 0.08 + 0.66 = 0.74, the height where the tail starts and ends; the
            // dot's 0.41 is the middle of the body.
            p.addRoundedRectangle (x, y + 0.08f * h, w, 0.66f * h, 0.22f * h);
            p.startNewSubPath (at (0.26f, 0.74f));
            p.lineTo (at (0.2f, 0.96f));
            p.lineTo (at (0.46f, 0.74f));
            g.strokePath (p, thin);
            g.fillEllipse (juce::Rectangle<float> (0.2f * w, 0.2f * h).withCentre (at (0.5f, 0.41f)));
            break;
        case 2: // a microphone
            p.addRoundedRectangle (x + 0.32f * w, y, 0.36f * w, 0.58f * h, 0.18f * w);
            // JUCE measures arc angles clockwise from the top, so this is the lower half of the
            // circle. It reaches down to 0.4 + 0.34 = 0.74, where the stem begins. The last
            // argument starts a new sub-path; without it a line would join the arc to the capsule.
            p.addCentredArc (x + 0.5f * w, y + 0.4f * h, 0.34f * w, 0.34f * h, 0.0f, juce::MathConstants<float>::halfPi,
                             1.5f * juce::MathConstants<float>::pi, true);
            p.startNewSubPath (at (0.5f, 0.74f));
            p.lineTo (at (0.5f, 1.0f));
            g.strokePath (p, thin);
            break;
        case 3: // scissors
            p.addEllipse (x, y + 0.62f * h, 0.34f * w, 0.34f * h);
            p.addEllipse (x + 0.66f * w, y + 0.62f * h, 0.34f * w, 0.34f * h);
            p.startNewSubPath (at (0.26f, 0.66f));
            p.lineTo (at (0.86f, 0.0f));
            p.startNewSubPath (at (0.74f, 0.66f));
            p.lineTo (at (0.14f, 0.0f));
            g.strokePath (p, thin);
            break;
        case 4: // a smooth wave: one and a half cycles
            for (int i = 0; i < 25; ++i)
            {
                const float f = (float) i / 24.0f;
                // Subtracting makes the wave rise first, as y grows downwards: at i = 4 the sine
                // is 1 and the point is at 0.16.
                const auto point = at (f, 0.5f - 0.34f * std::sin (f * 3.0f * juce::MathConstants<float>::pi));
                if (i == 0)
                    p.startNewSubPath (point);
                else
                    p.lineTo (point);
            }
            g.strokePath (p, thick);
            break;
        case 5: // a staircase of four steps: the hard-tuned pitch
            p.startNewSubPath (at (0.0f, 0.86f));
            for (int step = 1; step <= 4; ++step)
            {
                // The treads lie at 0.86, 0.60, 0.34 and 0.08. Each but the last is followed by a
                // riser to the next, so the line ends flat at the right edge.
                const float level = 0.86f - 0.26f * (float) (step - 1);
                p.lineTo (at (0.25f * (float) step, level));
                if (step < 4)
                    p.lineTo (at (0.25f * (float) step, level - 0.26f));
            }
            g.strokePath (p, thick);
            break;
        default:
            break;
    }
}
