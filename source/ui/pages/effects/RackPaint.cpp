// The effects rack's drawing: the channel strip, then the devices, their knobs and value texts, the
// scroll bar and the drop slot or the empty rack's hint, clipped to the scrolled area. Drawn from the
// live state on every repaint, each value read once a paint.

#include "ui/pages/effects/EffectsRules.h"
#include "ui/pages/effects/Rack.h"

#include "song/model/ChainKnobs.h"
#include "ui/widgets/Guarded.h"

#include <cmath>

namespace sv::fx
{
namespace
{
    // Angles run clockwise in radians: 1.25 pi is the lower left, and the 1.5 pi sweep ends at
    // 2.75 pi, the lower right, leaving the gap at the bottom.
    constexpr float arcStart = juce::MathConstants<float>::pi * 1.25f; // lower left, clockwise from 12 o'clock
    constexpr float arcSweep = juce::MathConstants<float>::pi * 1.5f;
    // The top is a full turn, not 0, because the sweep passes 12 o'clock at 2 pi: position 0.5
    // gives 1.25 pi + 0.75 pi. Starting at 0 would wind a centred pan's arc once round the knob.
    constexpr float arcTop = juce::MathConstants<float>::twoPi;

    const char* const masterHint = "No effects on the master yet. Drag EQ, Compressor, Saturator, Width, Delay, Reverb or the "
                                   "Limiter in from the browser (Effects, top left), or double-click one there.";
    const char* const trackHint =
        "No effects on this track yet. Drag one in from the browser (Effects, top left), or double-click one there.";

    juce::Colour white (int alpha)
    {
        return juce::Colours::white.withAlpha ((juce::uint8) alpha);
    }

    // A card's header band: rounded on top, square where it meets the body, one layer of its colour
    // throughout (a rounded band with a square lower half over it would show two shades).
    void fillBand (juce::Graphics& g, juce::Rectangle<float> top, juce::Colour colour)
    {
        juce::Path band;
        // The four flags round the top left and top right corners and leave the bottom left and
        // bottom right ones square.
        band.addRoundedRectangle (top.getX(), top.getY(), top.getWidth(), top.getHeight(), 10.0f, 10.0f, true, true, false, false);
        g.setColour (colour);
        g.fillPath (band);
    }

    // A rounded button with its label. The outline is drawn half a pixel in, so its 1 px line
    // stays inside the area that takes the press. A radius of 13 is half the 26 px height of the
    // strip's buttons, which makes their ends half circles.
    void pill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, const sv::ui::Theme& t, bool lit)
    {
        g.setColour (lit ? t.accent.withAlpha ((juce::uint8) 0xb2) : white (0x0f));
        g.fillRoundedRectangle (area, 13.0f);
        g.setColour (lit ? white (0x4c) : white (0x21));
        g.drawRoundedRectangle (area.reduced (0.5f), 13.0f, 1.0f);
        g.setColour (t.text);
        g.setFont (sv::ui::font (12.0f, sv::ui::medium, 0.0f));
        g.drawText (label, area, juce::Justification::centred, false);
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const sv::ui::Theme& t)
    {
        g.setColour (t.textDim);
        g.setFont (sv::ui::mono (8.5f, true, 0.1f));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    void valueLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const sv::ui::Theme& t)
    {
        g.setColour (t.text);
        g.setFont (sv::ui::font (11.0f, sv::ui::medium, 0.0f));
        g.drawText (text, area, juce::Justification::centred, false);
    }
} // namespace

void Rack::paint (juce::Graphics& g)
{
    sv::ui::guarded ("the effects rack's paint", [&] { paintRack (g); });
}

// Settles the scroll before anything is drawn, then paints from back to front: the strip
// unclipped, and the scroll bar, devices and drop slot inside the clip. The mix is fetched once
// and handed to both the strip and the devices, so they show the same state.
void Rack::paintRack (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    auto devices = layout();
    const float right = sv::fx::contentRight (devices, scrollX, dropHover); // unscrolled: the same at any scroll
    // The range can shrink between paints, when a device goes or the rack widens. With content
    // ending at 900 in a width of 800 the limit is 900 + 10 - 800 = 110, so a scroll of 150 is
    // pulled back to 110.
    const float scroll = std::clamp (scrollX, 0.0f, sv::fx::largestScroll (right, w));
    if (scroll != scrollX)
    {
        // The stored scroll is corrected too, and the devices are laid out again because the first
        // boxes were placed for the old scroll. One correction is enough, since the content's
        // right end does not depend on the scroll.
        scrollX = scroll;
        devices = layout();
    }
    // A negative track leaves the rack blank, though its scroll has been brought into range by
    // now.
    if (track < 0)
        return;

    const auto mix = context.rackMix (track);
    paintStrip (g, mix);

    // Everything after this is clipped from x 294 on, so devices scrolled to the left vanish
    // before they reach the strip, which ends at 290. The saved state puts the old clip back when
    // the method returns.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (deviceAreaLeft, 0.0f, std::max (0.0f, w - deviceAreaLeft), h).toNearestInt());
    paintScrollBar (g, right);
    const auto chain = chainNow();
    for (const auto& device : devices)
        if (device.box.getRight() > deviceAreaLeft && device.box.getX() < w) // scrolled out of sight: nothing to draw
            paintDevice (g, device, chain, mix);
    paintDropSlot (g, devices);
}

// Draws the dim full arc, the lit part up to the position, and a white dot at its end. With
// fromTop the lit part grows from 12 o'clock to either side, which suits a value with a centre,
// such as pan.
void Rack::paintKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float position, bool fromTop) const
{
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The background outline is stroked once per radius and kept. It is built around the origin,
    // so knobs of one size share it and only shift it to their centre. A newly inserted path is
    // empty and has to be filled before use.
    auto [back, fresh] = knobBacks.try_emplace (radius);
    if (fresh)
    {
        juce::Path arc;
        arc.addCentredArc (0.0f, 0.0f, radius, radius, 0.0f, arcStart, arcStart + arcSweep, true);
        stroke.createStrokedPath (back->second, arc);
    }
    g.setColour (white (0x1a));
    g.fillPath (back->second, juce::AffineTransform::translation (centre));

    // A position outside 0 to 1, or one that is no number, is made usable before it becomes an
    // angle. Position 0.25 ends at 1.25 pi + 0.375 pi = 1.625 pi.
    const float end = arcStart + safePosition (position) * arcSweep;
    const float from = fromTop ? arcTop : arcStart;
    // At the starting point the arc has no length worth stroking, so a knob at 0 or a centred pan
    // shows only its dot.
    if (std::abs (end - from) > 0.001f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, end, true);
        g.setColour (theme->accentLight);
        g.strokePath (arc, stroke);
    }

    // The point is found with the same clockwise angle from 12 o'clock as the arc, so the dot sits
    // on the arc's end.
    const auto tip = centre.getPointOnCircumference (radius, end);
    g.setColour (juce::Colours::white);
    g.fillEllipse (tip.x - 3.0f, tip.y - 3.0f, 6.0f, 6.0f);
}

// Paints the strip at fixed places that ignore the scroll. The buttons use the same rectangles
// that stripPartAt tests, so a button moved there moves on screen as well.
void Rack::paintStrip (juce::Graphics& g, const RackMix& mix) const
{
    const auto& t = *theme;
    const float h = std::min (150.0f, (float) getHeight());
    g.setColour (white (0x0b));
    g.fillRoundedRectangle (0.0f, 0.0f, stripWidth, h, 10.0f);
    g.setColour (white (0x1a));
    g.drawRoundedRectangle (0.5f, 0.5f, stripWidth - 1.0f, h - 1.0f, 10.0f, 1.0f);
    fillBand (g, { 0.0f, 0.0f, stripWidth, 36.0f }, white (0x0f));

    g.setColour (t.text);
    g.setFont (sv::ui::font (13.5f, sv::ui::medium, 0.0f));
    g.drawText (isMaster() ? "Master" : "Track", juce::Rectangle<float> (14.0f, 6.0f, 120.0f, 24.0f), juce::Justification::centredLeft,
                false);

    // The knobs' places are written out here, apart from the areas that take the press. They agree
    // now: volume is centred on 18 + 30 = 48, 44 + 30 = 74, the middle of volumeArea, and pan on
    // 122, 74, the middle of panArea. Moving one means moving the other.
    const struct
    {
        float x;
        const char* name;
        float position;
        juce::String text;
        bool fromTop;
    } knobs[] = {
        { 18.0f, "VOLUME", volumePosition (mix.gain), volumeText (mix.gain), false },
        { 92.0f, "PAN", panPosition (mix.pan), panText (mix.pan), true },
    };
    for (const auto& k : knobs)
    {
        const float y = 44.0f;
        paintKnob (g, { k.x + 30.0f, y + 30.0f }, 24.0f, k.position, k.fromTop);
        caption (g, k.name, { k.x - 10.0f, y + 62.0f, 80.0f, 12.0f }, t);
        valueLine (g, k.text, { k.x - 14.0f, y + 75.0f, 88.0f, 14.0f }, t);
    }

    // Only the bypass button lights up; the drag mode shows its state by its words alone. A master
    // rack leaves out the drag-mode button, just as stripPartAt reports no hit there.
    pill (g, bypassArea, mix.fxBypass ? "Bypassed" : "Bypass", t, mix.fxBypass);
    if (!isMaster())
        pill (g, dragModeArea, dragsWithFx (mix) ? "Drag: with FX" : "Drag: dry", t, false);
    // The bytes are not ASCII, so they go through CharPointer_UTF8; a juce::String made from a
    // plain char pointer expects ASCII.
    const juce::String grip (juce::CharPointer_UTF8 ("\xe2\xa0\xbf  "));
    pill (g, handleArea, grip + (isMaster() ? "Drag the song" : "Drag track"), t, false);
}

void Rack::paintScrollBar (juce::Graphics& g, float right) const
{
    // No bar comes back when the content fits, and nothing is drawn.
    const auto bar = scrollBar (right, scrollX, (float) getWidth(), (float) getHeight());
    if (!bar.has_value())
        return;
    g.setColour (white (0x0f));
    // The length turns negative in a rack narrower than 300 px, hence the floor of 0 for the
    // groove.
    g.fillRoundedRectangle (devicesLeft, bar->y, std::max (0.0f, bar->length), 6.0f, 3.0f);
    g.setColour (theme->accentLight.withAlpha ((juce::uint8) (scrollDragging ? 0xf2 : 0xb2)));
    g.fillRoundedRectangle (bar->thumbX, bar->y, bar->thumbLength, 6.0f, 3.0f);
}

// Paints one device from its laid-out boxes, which already include the scroll. The vertical
// offsets count from the rack's top, where every device's box starts.
void Rack::paintDevice (juce::Graphics& g, const Dev& d, const sv::song::VocalChain& chain, const RackMix& mix) const
{
    const auto& t = *theme;
    const auto& box = d.box;
    g.setColour (white (0x0b));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (white (0x1a));
    g.drawRoundedRectangle (box.reduced (0.5f), 10.0f, 1.0f);
    fillBand (g, box.withHeight (36.0f), t.accent.withAlpha ((juce::uint8) 0x40));

    g.setColour (t.accentLight);
    g.fillEllipse (d.powerArea);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillEllipse (d.powerArea.reduced (5.0f));

    // An id that kinds() does not list still gets a card, titled with the id itself.
    const auto* kind = kindOf (d.id);
    g.setColour (t.text);
    g.setFont (sv::ui::font (13.5f, sv::ui::medium, 0.0f));
    // The name starts 34 px into the card and is box width - 110 wide, so it ends 6 px before the
    // MORE area at width - 70. Longer names are cut with an ellipsis.
    g.drawText (kind != nullptr ? juce::String (kind->name) : d.id,
                juce::Rectangle<float> (d.powerArea.getRight() + 8.0f, 6.0f, std::max (0.0f, box.getWidth() - 110.0f), 24.0f),
                juce::Justification::centredLeft, true);
    // Each layout carries a MORE area, drawn or not, which is why deviceHitAt has to be told
    // through withMore whether it counts.
    if (kind != nullptr && kind->group == 0 && !isMaster())
        caption (g, "MORE", d.moreArea, t);

    const auto cross = d.removeArea.reduced (3.0f);
    g.setColour (white (0x99));
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.5f);
    g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.5f);

    const auto names = knobNames (d.id);
    for (const auto& knob : d.knobs)
    {
        const auto& a = knob.area;
        // The position is read once for both the arc and the text below, so the two cannot
        // disagree.
        const float p = knobPosition (chain, mix, d.id, knob.index);
        paintKnob (g, a.getCentre(), 0.4f * a.getWidth(), p, false);
        caption (g, juce::isPositiveAndBelow (knob.index, names.size()) ? names[knob.index] : juce::String(),
                 { a.getX() - 10.0f, a.getBottom() + 2.0f, a.getWidth() + 20.0f, 12.0f }, t);
        valueLine (g, knobText (d.id, knob.index, p), { a.getX() - 14.0f, a.getBottom() + 15.0f, a.getWidth() + 28.0f, 14.0f }, t);
    }
}

// An empty rack shows the slot over all the space right of the strip, with or without a hovering
// effect. Otherwise the slot appears only while one hovers, one gap after the last device, in the
// 210 px that contentRight adds for it.
void Rack::paintDropSlot (juce::Graphics& g, const std::vector<Dev>& devices) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Rectangle<float> slot;
    if (devices.empty())
        slot = { devicesLeft, 0.0f, std::max (0.0f, w - devicesLeft), std::max (0.0f, std::min (150.0f, h)) };
    else if (dropHover)
        slot = { devices.back().box.getRight() + deviceGap, 0.0f, dropSlotWidth, h };
    else
        return;

    const auto& t = *theme;
    juce::Path outline, dashed;
    outline.addRoundedRectangle (slot.reduced (2.0f), 10.0f);
    const float dashes[] = { 6.0f, 5.0f };
    // The dashed stroke comes back as a finished outline of the dashes, 6 px on and 5 px off, so
    // it is filled below and not stroked again.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (dropHover ? t.accentLight : white (0x33));
    g.fillPath (dashed);

    g.setColour (t.textDim);
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    // A hovering effect takes precedence, even over the empty rack's hints.
    const juce::String hint = dropHover ? "Drop it here" : isMaster() ? masterHint : trackHint;
    g.drawText (hint, slot.reduced (20.0f), juce::Justification::centred, true);
}
} // namespace sv::fx
