// The selected module's live picture over the cached card: the EQ's response over the live spectrum,
// the compressor's curve and reduction, the saturator's bend, the de-esser's band, the stereo cloud,
// the delay's echoes and the reverb's tail. Recomputed on every paint; nothing kept between paints.

#include "ui/pages/vocals/VocalPanel.h"

#include "audio/chain/CompCurve.h"
#include "song/render/ChainParams.h"
#include "ui/look/Theme.h"
#include "ui/pages/vocals/VocalPictureRules.h"

#include <algorithm>
#include <cmath>

namespace rules = sv::ui::vocalchain;
using rules::withAlpha;

namespace
{
// Opaque white, thinned at each use by a fraction from 0 to 1 through rules::withAlpha.
const juce::Colour white (0xffffffff);

/** The box every picture sits in. */
void frame (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (withAlpha (juce::Colours::black, 0.38f));
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (withAlpha (white, 0.05f));
    // Inset by half a pixel so the 1 pixel outline falls on whole pixels; the size is clamped
    // because a small panel can leave a box no room.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f), std::max (0.0f, r.getHeight() - 1.0f),
                            12.0f, 1.0f);
}

// Grid lines sit on whole pixels so they stay sharp.
void vline (juce::Graphics& g, double x, float top, float height)
{
    // The cast drops the fraction, so x = 103.7 draws at 103.
    g.fillRect ((float) (int) x, top, 1.0f, std::max (0.0f, height));
}

void hline (juce::Graphics& g, double y, float left, float width)
{
    g.fillRect (left, (float) (int) y, std::max (0.0f, width), 1.0f);
}

/** The live spectrum between lo and hi Hz over area, as a closed shape standing on its bottom. */
juce::Path spectrumPath (const std::vector<float>& spectrum, juce::Rectangle<float> area, double lo, double hi)
{
    // The frequency axis is logarithmic: each octave gets the same width. The caller's own axis
    // has to use the same lo and hi, or the spectrum slides against its grid.
    const double span = std::log (hi / lo);
    const float bottom = area.getBottom();
    juce::Path path;
    // A path stores three floats per line point, a marker and two coordinates; the extra points
    // cover the start, the last corner and the closing.
    path.preallocateSpace (3 * (rules::tracePoints + 3));
    path.startNewSubPath (area.getX(), bottom);
    for (int i = 0; i < rules::tracePoints; ++i)
    {
        // The steps are equal in ratio, so they are evenly spaced on screen. From 20 to 20000 Hz,
        // i = 80 is 20 * sqrt (1000), about 632 Hz, and lands at half the width.
        const double f = lo * std::pow (hi / lo, i / 160.0);
        const float x = area.getX() + (float) (area.getWidth() * std::log (f / lo) / span);
        // spectrumHeight gives a share of the area's height, measured up from the bottom.
        path.lineTo (x, bottom - rules::spectrumHeight (rules::spectrumLevel (spectrum, f)) * area.getHeight());
    }
    path.lineTo (area.getRight(), bottom);
    path.closeSubPath();
    return path;
}

/** A vertical reduction meter: 18 dB full scale, growing down from the top of its track. */
void grMeter (juce::Graphics& g, juce::Rectangle<float> area, float dB, juce::Colour colour, const sv::ui::Theme& theme,
              const juce::String& label)
{
    // Sets its own colours and fonts in g and leaves them set. The pictures draw their small
    // labels before calling it, and text drawn afterwards needs its own font.
    frame (g, area);
    const float mx = area.getX(), my = area.getY(), mw = area.getWidth(), mh = area.getHeight();
    // The track gives up 66 of the height: 30 above for the label and 36 below for the reading. A
    // meter 250 high has a track of 184.
    const float th = std::max (0.0f, std::max (0.0f, mh - 60.0f) - 6.0f);
    const float tw = std::max (0.0f, mw - 32.0f);
    g.setColour (withAlpha (white, 0.05f));
    g.fillRoundedRectangle (mx + 16.0f, my + 30.0f, tw, th, 5.0f);
    // The fill and the tick marks share this track height, so they have to keep the same 18 dB
    // scale: the 6 dB mark sits a third of the way down.
    const float fill = rules::meterFill (dB) * th;
    if (fill > 0.0f)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (mx + 16.0f, my + 30.0f, tw, fill, 5.0f);
    }
    g.setColour (withAlpha (white, 0.12f));
    for (const float k : { 3.0f, 6.0f, 12.0f })
        g.fillRect (mx + 12.0f, (float) (int) (my + 30.0f + k * th / 18.0f), 4.0f, 1.0f);
    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.12f));
    g.drawText (label, juce::Rectangle<float> (mx, my + 6.0f, mw, 24.0f), juce::Justification::centred);
    g.setColour (theme.text);
    g.setFont (sv::ui::mono (11.0f, true, 0.06f));
    const float shown = std::abs (dB) < 0.05f ? 0.0f : dB; // a reading that rounds to nothing never shows "-0.0"
    g.drawText (juce::String (shown, 1) + " dB", juce::Rectangle<float> (mx, my + mh - 26.0f, mw, 26.0f), juce::Justification::centred);
}

// Turns a float box into the whole pixel one that drawFittedText is given here; position and size
// are each rounded by themselves.
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

// Gathers what the pictures share and hands over to the one for the selected module. Nothing here
// changes the chain or the live signal, so it can run on any paint.
void VocalPanel::paintVisual (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The pictures compare dim with exactly 1 to tell whether the module is heard. When it is not,
    // they show an unprocessed signal or an empty meter as well as fainter colours.
    const Picture picture{ *sv::ui::theme (context.themeIndex()), rules::dimFactor (chain, selected),
                           juce::Colour (rules::modules[(size_t) std::clamp (selected, 0, rules::numModules - 1)].colour) };
    // The default font for the pictures' small labels; they rely on it until they or grMeter set
    // another.
    g.setFont (sv::ui::mono (9.0f, false, 0.08f));
    // The numbers are places in the module table. Reordering the table means reordering these
    // cases, along with the delay's index in layoutDetail.
    switch (selected)
    {
        case 0:
            paintEq (g, area, picture);
            break;
        case 1:
            paintCompressor (g, area, picture);
            break;
        case 2:
            paintSaturation (g, area, picture);
            break;
        case 3:
            paintDeesser (g, area, picture);
            break;
        case 4:
            paintWidth (g, area, picture);
            break;
        case 5:
            paintDelay (g, area, picture);
            break;
        // Takes the reverb, and any index outside the cases above.
        default:
            paintReverb (g, area, picture);
            break;
    }
}

// The spectrum, the response curve and the four points share the two axes below, so each point's
// place follows directly from its frequency and gain. Layers go from back to front: grid,
// spectrum, fill, curve, points.
void VocalPanel::paintEq (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    frame (g, area);
    const float left = area.getX() + 12.0f, top = area.getY() + 10.0f;
    const float pw = std::max (0.0f, area.getWidth() - 24.0f), ph = std::max (0.0f, area.getHeight() - 20.0f);
    const float bottom = top + ph, mid = top + ph / 2.0f;
    // Logarithmic from 20 Hz at the left to 20000 Hz at the right, a ratio of 1000: 200 Hz lies
    // one third across, 2000 Hz two thirds.
    const auto xOf = [&] (double f) { return left + (float) (pw * std::log (f / 20.0) / std::log (1000.0)); };
    // 15 dB reaches the top, -15 dB the bottom and 0 dB the middle. Stronger gains are held at the
    // edge, so the curve runs flat there instead of leaving the box.
    const auto yOf = [&] (double dB) { return mid - (float) std::clamp (dB / 15.0, -1.0, 1.0) * ph / 2.0f; };

    for (const int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        g.setColour (withAlpha (white, 0.045f));
        vline (g, xOf (f), top, ph);
        g.setColour (withAlpha (white, 0.28f));
        g.drawText (f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k",
                    juce::Rectangle<float> (xOf (f) + 3.0f, bottom - 12.0f, 30.0f, 11.0f), juce::Justification::centredLeft);
    }
    g.setColour (withAlpha (white, 0.03f));
    // On the same scale as yOf: the 12 dB line lies at 80% of the way from the middle to the top.
    for (const float dB : { -12.0f, -6.0f, 6.0f, 12.0f })
        hline (g, mid - dB * (ph / 2.0f) / 15.0f, left, pw);

    const juce::Rectangle<float> plot (left, top, pw, ph);
    // The limits match xOf, which keeps the spectrum's peaks under the curve at the same
    // frequency.
    g.setColour (withAlpha (white, 0.09f));
    g.fillPath (spectrumPath (spectrum, plot, 20.0, 20000.0));

    // The fill starts and ends on the 0 dB line while the curve is open, so the shaded area is
    // what the EQ adds above that line or takes away below it.
    juce::Path curve, fill;
    fill.startNewSubPath (xOf (20.0), mid);
    for (int j = 0; j <= 220; ++j)
    {
        // 221 points at equal ratios, hence evenly spaced; j = 110 is about 632 Hz, in the middle.
        const double f = 20.0 * std::pow (1000.0, j / 220.0);
        const juce::Point<float> at (xOf (f), yOf (rules::eqResponseDb (chain, f)));
        fill.lineTo (at);
        // The fill already has its starting point on the middle line, but the curve begins with
        // the first value.
        if (j == 0)
            curve.startNewSubPath (at);
        else
            curve.lineTo (at);
    }
    fill.lineTo (left + pw, mid);
    fill.closeSubPath();
    // Coloured at the top and almost clear at the bottom of the plot, whatever the curve's height.
    g.setGradientFill (
        juce::ColourGradient (withAlpha (p.colour, 0.28f * p.dim), left, top, p.colour.withAlpha ((juce::uint8) 5), left, bottom, false));
    g.fillPath (fill);
    g.setColour (withAlpha (p.colour, p.dim));
    g.strokePath (curve, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved));

    // The order has to stay that of dragPoint: cut, mud, presence, air.
    const double hz[] = { chain.eqLowCutHz, chain.mudHz, chain.presenceHz, chain.airHz };
    // The low cut is drawn with a frequency but no gain of its own, so its point keeps a fixed
    // height at -3 dB, a fifth of the way from the middle to the bottom.
    const double gain[] = { -3.0, chain.eqMudDb, chain.eqPresenceDb, chain.eqAirDb };
    for (int i = 0; i < 4; ++i)
    {
        const juce::Point<float> at (xOf (hz[i]), yOf (gain[i]));
        // A dragged point stays lit even when the mouse has run ahead of it; otherwise the mouse
        // has to be within 12 pixels of the centre. pointer and at are both in the panel's
        // coordinates.
        const bool active = i == dragPoint || (pointer.has_value() && pointer->toFloat().getDistanceFrom (at) < 12.0f);
        if (active)
        {
            g.setColour (withAlpha (p.colour, 0.25f));
            g.fillEllipse (at.x - 13.0f, at.y - 13.0f, 26.0f, 26.0f);
        }
        // The dark disc hides the curve behind the point before its ring is drawn.
        g.setColour (juce::Colour (0xff0b0b0e));
        g.fillEllipse (at.x - 6.5f, at.y - 6.5f, 13.0f, 13.0f);
        g.setColour (withAlpha (p.colour, p.dim));
        g.drawEllipse (at.x - 6.5f, at.y - 6.5f, 13.0f, 13.0f, 2.0f);
        g.setColour (withAlpha (white, active ? 0.85f : 0.35f));
        // The label ends 13 above the centre, just at the top of the halo. Its box is wide and
        // centred because an active point may have a longer text.
        g.drawText (rules::pointLabel (chain, i, active), juce::Rectangle<float> (at.x - 80.0f, at.y - 24.0f, 160.0f, 11.0f),
                    juce::Justification::centred);
    }
}

// The upper part of the spectrum with the band from deessWhereHz upwards shaded, and the reduction
// meter beside it.
void VocalPanel::paintDeesser (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    const float x = area.getX(), y = area.getY(), h = area.getHeight();
    // Leaves 108 for the meter: a gap of 16 and its width of 92.
    const float wb = std::max (0.0f, area.getWidth() - 108.0f);
    frame (g, { x, y, wb, h });
    const float left = x + 12.0f, top = y + 10.0f, pw = std::max (0.0f, wb - 24.0f), ph = std::max (0.0f, h - 20.0f), bottom = top + ph;
    // Logarithmic from 1500 to 18000 Hz, a ratio of 12, so the middle is about 5196 Hz. The
    // spectrum below is drawn with the same two limits.
    const auto xOf = [&] (double f) { return left + (float) (pw * std::log (f / 1500.0) / std::log (12.0)); };

    const float xd = xOf (chain.deessWhereHz);
    // Strongest at the band's lower edge and clear at the right end of the plot.
    g.setGradientFill (
        juce::ColourGradient (withAlpha (p.colour, 0.16f * p.dim), xd, top, p.colour.withAlpha ((juce::uint8) 0), left + pw, top, false));
    g.fillRect (xd, top, std::max (0.0f, left + pw - xd), ph);
    g.setColour (withAlpha (p.colour, 0.8f * p.dim));
    vline (g, xd, top, ph);
    g.setColour (withAlpha (white, 0.12f));
    g.fillPath (spectrumPath (spectrum, { left, top, pw, ph }, 1500.0, 18000.0));
    g.setColour (withAlpha (white, 0.28f));
    // Whole thousands alone, so the integer division loses nothing in the labels.
    for (const int f : { 2000, 4000, 6000, 8000, 12000, 16000 })
        g.drawText (juce::String (f / 1000) + "k", juce::Rectangle<float> (xOf (f) + 3.0f, bottom - 12.0f, 30.0f, 11.0f),
                    juce::Justification::centredLeft);
    g.setColour (withAlpha (p.colour, p.dim));
    g.drawText ("S, T, SH", juce::Rectangle<float> (xd + 8.0f, top + 4.0f, 120.0f, 11.0f), juce::Justification::centredLeft);
    // A module that is off shows zero, even if the smoothed reduction has not yet fallen back.
    grMeter (g, { x + wb + 16.0f, y, 92.0f, h }, p.dim == 1.0f ? reduction[1] : 0.0f, p.colour, p.theme, "CAUGHT");
}

// Shows the level going in against the level coming out, with the threshold as a vertical line, a
// ball for the voice's present level, the reduction meter and a sentence about the setting.
void VocalPanel::paintCompressor (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The box follows the height, not the width, so the curve keeps its shape in a wide panel: at
    // a height of 250 it is 290 wide with a plot of 254 by 218.
    const float wa = std::max (0.0f, h + 40.0f);
    frame (g, { x, y, wa, h });
    const float left = x + 18.0f, top = y + 16.0f, pw = std::max (0.0f, wa - 36.0f), ph = std::max (0.0f, h - 32.0f), bottom = top + ph;
    // Both axes run from -60 to 0 dB, so -30 dB is the middle of each.
    const auto xOf = [&] (float dB) { return left + pw * (dB + 60.0f) / 60.0f; };
    const auto yOf = [&] (float dB) { return bottom - ph * (dB + 60.0f) / 60.0f; };
    const bool lit = p.dim == 1.0f;
    // The curve is computed by the chain's own functions from the converted parameters, not by a
    // formula kept here, so a change to the compressor's curve shows up in the picture too.
    const auto params = sv::song::paramsFrom (chain);
    const auto shape = sv::chain::compShape (params.compAmount);
    const auto out = [&] (float in) { return lit ? sv::chain::compCurve (params, in) : in; }; // off: the voice passes as it is

    g.setColour (withAlpha (white, 0.04f));
    // Counted up from -60: 12 marks -48 dB on both axes.
    for (const float k : { 12.0f, 24.0f, 36.0f, 48.0f })
    {
        vline (g, left + pw * k / 60.0f, top, ph);
        hline (g, bottom - ph * k / 60.0f, left, pw);
    }
    g.setColour (withAlpha (white, 0.12f));
    // The diagonal is where output equals input; the curve's distance below it is the gain taken
    // away.
    g.drawLine (left, bottom, left + pw, top, 1.0f);

    juce::Path curve;
    for (int i = 0; i <= 120; ++i)
    {
        // Steps of half a dB, from -60 at i = 0 to 0 at i = 120.
        const float in = (float) i / 2.0f - 60.0f;
        if (i == 0)
            curve.startNewSubPath (xOf (in), yOf (out (in)));
        else
            curve.lineTo (xOf (in), yOf (out (in)));
    }
    g.setColour (withAlpha (p.colour, p.dim));
    g.strokePath (curve, juce::PathStrokeType (2.2f));
    g.setColour (withAlpha (p.colour, 0.35f * p.dim));
    vline (g, xOf (shape.threshold), top, ph);

    g.setColour (p.theme.textDim);
    g.drawText ("IN", juce::Rectangle<float> (left + pw - 20.0f, bottom - 12.0f, 20.0f, 11.0f), juce::Justification::centredRight);
    g.drawText ("OUT", juce::Rectangle<float> (left, top, 30.0f, 11.0f), juce::Justification::centredLeft);

    // The ball is left out while the song stands still or the signal is at or below the plot's
    // lowest level.
    if (context.songPlayhead().playing && level > -60.0f)
    {
        // reduction is zero or negative, so subtracting it adds back what was taken off: a level
        // of -20 dB with -4 dB of reduction went in at -16. The clamp keeps the ball within the
        // plot.
        const float in = std::clamp (level - reduction[0], -60.0f, 0.0f);
        // Uses the same function as the curve, so the ball sits on the line; with the module off
        // that is the diagonal.
        const float px = xOf (in), py = yOf (out (in));
        g.setColour (withAlpha (p.colour, 0.3f));
        g.fillEllipse (px - 11.0f, py - 11.0f, 22.0f, 22.0f);
        g.setColour (white);
        g.fillEllipse (px - 4.0f, py - 4.0f, 8.0f, 8.0f);
    }
    grMeter (g, { x + wa + 16.0f, y, 92.0f, h }, lit ? reduction[0] : 0.0f, p.colour, p.theme, "REDUCTION");

    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.setColour (withAlpha (p.theme.text, 0.7f));
    // The text begins after the meter: 16 of gap, 92 of meter and 16 of gap make the 124. The font
    // is set again above because grMeter has changed it.
    g.drawFittedText (rules::compSentence (params.compAmount), rounded (x + wa + 124.0f, y + 8.0f, w - wa - 124.0f, h - 16.0f),
                      juce::Justification::topLeft, 6);
}

// Two views of one function: on the left the transfer curve, output against input, and on the
// right the same bend applied to a sine.
void VocalPanel::paintSaturation (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float wa = std::max (0.0f, h + 40.0f);
    frame (g, { x, y, wa, h });
    const float left = x + 16.0f, top = y + 16.0f, pw = std::max (0.0f, wa - 32.0f), ph = std::max (0.0f, h - 32.0f), bottom = top + ph;
    const bool lit = p.dim == 1.0f;
    // Both views go through this, so switching the module off straightens the curve and lays the
    // two waves over each other.
    const auto out = [&] (float s) { return lit ? rules::saturate (s, chain.satDrive, chain.satMix) : s; };

    g.setColour (withAlpha (white, 0.06f));
    hline (g, top + ph / 2.0f, left, pw);
    vline (g, left + pw / 2.0f, top, ph);
    g.setColour (withAlpha (white, 0.12f));
    g.drawLine (left, bottom, left + pw, top, 1.0f);

    juce::Path curve;
    for (int i = 0; i <= 120; ++i)
    {
        // Inputs run from -1.4 to 1.4, beyond full scale at 1, to show how loud peaks bend; i = 60
        // is zero.
        const float s = (float) i * 2.8f / 120.0f - 1.4f;
        // The output is held to the same range, so a curve that goes higher stays in the plot.
        const juce::Point<float> at (left + (s + 1.4f) * pw / 2.8f, bottom - (std::clamp (out (s), -1.4f, 1.4f) + 1.4f) * ph / 2.8f);
        if (i == 0)
            curve.startNewSubPath (at);
        else
            curve.lineTo (at);
    }
    g.setColour (withAlpha (p.colour, p.dim));
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // A loud note, a sine pushed past full scale, before and after.
    const float xb = x + wa + 16.0f, wb = w - wa - 16.0f;
    frame (g, { xb, y, std::max (0.0f, wb), h });
    const float left2 = xb + 16.0f, ww = std::max (0.0f, wb - 32.0f), top2 = y + 26.0f, wh = std::max (0.0f, h - 52.0f),
                mid2 = top2 + wh / 2.0f;
    juce::Path before, after;
    for (int i = 0; i <= 200; ++i)
    {
        // Two full cycles, as 4 pi are spread over 200 steps. The first peak is at i = 25 with
        // 1.2, 20% above full scale.
        const float s = 1.2f * std::sin ((float) i * 4.0f * juce::MathConstants<float>::pi / 200.0f);
        const float px = left2 + (float) i * ww / 200.0f;
        // Divided by 1.3, a peak of 1.2 takes 92% of the half height and leaves a little room. The
        // minus sign is there because y grows downwards.
        const float yIn = mid2 - s * (wh / 2.0f) / 1.3f, yOut = mid2 - out (s) * (wh / 2.0f) / 1.3f;
        if (i == 0)
        {
            before.startNewSubPath (px, yIn);
            after.startNewSubPath (px, yOut);
        }
        else
        {
            before.lineTo (px, yIn);
            after.lineTo (px, yOut);
        }
    }
    // The untouched wave goes underneath, so the coloured one stays readable where they meet.
    g.setColour (withAlpha (white, 0.14f));
    g.strokePath (before, juce::PathStrokeType (1.2f));
    g.setColour (withAlpha (p.colour, p.dim));
    g.strokePath (after, juce::PathStrokeType (2.0f));
    g.setColour (p.theme.textDim);
    g.drawText ("A LOUD NOTE, BEFORE AND AFTER", juce::Rectangle<float> (xb, y + 6.0f, std::max (0.0f, wb), 22.0f),
                juce::Justification::centred);
}

// The left box plots the newest tapped samples as a cloud, the right one reads the same samples as
// a single correlation figure with a bar. Both therefore show the signal as tapped, while the
// sentence comes from the chain's setting.
void VocalPanel::paintWidth (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float wa = std::max (0.0f, h + 40.0f);
    frame (g, { x, y, wa, h });
    const float left = x + 14.0f, top = y + 14.0f, pw = std::max (0.0f, wa - 28.0f), ph = std::max (0.0f, h - 28.0f);
    const float cx = left + pw / 2.0f, cy = top + ph / 2.0f;

    g.setColour (withAlpha (white, 0.06f));
    vline (g, cx, top, ph);
    hline (g, cy, left, pw);
    g.setColour (p.theme.textDim);
    g.drawText ("L", juce::Rectangle<float> (left, top, 12.0f, 11.0f), juce::Justification::centredLeft);
    g.drawText ("R", juce::Rectangle<float> (left + pw - 12.0f, top, 12.0f, 11.0f), juce::Justification::centredRight);

    // Mid up, side across: a centred voice is a vertical line, a wide one a cloud.
    const size_t n = std::min (scopeLeft.size(), scopeRight.size());
    // The scope buffers are empty until the first tapped audio has been read; then just the axes
    // are drawn.
    if (n > 0)
    {
        // Scaling by the loudest sample keeps a quiet voice's cloud as large as a loud one's, so
        // its shape tells the width and not the volume. The small floor avoids a division by zero
        // in silence.
        float peak = 0.0001f;
        for (size_t i = 0; i < n; ++i)
            peak = std::max ({ peak, std::abs (scopeLeft[i]), std::abs (scopeRight[i]) });
        const float s = ph * 0.45f / peak;
        g.setColour (withAlpha (p.colour, 0.35f * p.dim));
        // Every second sample is enough for the cloud: 512 dots from 1024 samples.
        for (size_t i = 0; i < n; i += 2)
        {
            // With l equal to r the sideways part is zero and the dot stays on the vertical line.
            // Sound on the right alone moves it to the right, on the left alone to the left.
            const float l = scopeLeft[i], r = scopeRight[i];
            g.fillRect (cx + (r - l) * 0.7071f * s, cy - (r + l) * 0.7071f * s, 1.6f, 1.6f);
        }
    }
    const float corr = rules::correlation (scopeLeft, scopeRight);

    const float xb = x + wa + 16.0f, wb = w - wa - 16.0f;
    frame (g, { xb, y, std::max (0.0f, wb), h });
    const float il = xb + 18.0f, iw = std::max (0.0f, wb - 36.0f);
    float row = y + 16.0f, left2 = std::max (0.0f, h - 32.0f);
    // Hands out rows from the top down and never more than is left, so in a low box the last rows
    // shrink to nothing instead of running out of it. The calls have to stay in the order the rows
    // appear.
    const auto take = [&] (float want)
    {
        const float got = std::min (want, left2);
        const float at = row;
        row += got;
        left2 -= got;
        return juce::Rectangle<float> (il, at, iw, got);
    };
    g.setColour (p.theme.textDim);
    g.drawText ("HOW WIDE (1 = MIDDLE ONLY)", take (12.0f), juce::Justification::centredLeft);
    // A gap: the returned row is not used, but the call moves the next one down.
    take (10.0f);
    const auto bar = take (10.0f);
    g.setColour (withAlpha (white, 0.06f));
    g.fillRoundedRectangle (bar, 5.0f);
    g.setColour (withAlpha (p.colour, p.dim));
    // The bar grows as the sides differ: a correlation of 1 gives no width, 0 half and -1 all of
    // it. At least 6 pixels stay visible, so a purely centred voice still shows a stub.
    g.fillRoundedRectangle (bar.withWidth (std::max (6.0f, std::clamp ((1.0f - corr) / 2.0f, 0.0f, 1.0f) * iw)), 5.0f);
    take (10.0f);
    g.setColour (p.theme.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, 0.0f));
    g.drawText (juce::String (corr, 2), take (28.0f), juce::Justification::centredLeft);
    // Whatever the rows above left over: at a height of 250 that is 218 less 70, so 148 for the
    // sentence.
    const auto rest = take (left2);
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.setColour (withAlpha (p.theme.text, 0.65f));
    g.drawFittedText (rules::widthSentence (chain.widthFocusHz), rounded (rest.getX(), rest.getY(), rest.getWidth(), rest.getHeight()),
                      juce::Justification::topLeft, 5);
}

// A time line: the dry voice stands at the left as a white bar, and each echo follows as a bar
// whose height and opacity show its level.
void VocalPanel::paintDelay (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    frame (g, area);
    const float left = area.getX() + 18.0f, top = area.getY() + 22.0f;
    const float pw = std::max (0.0f, area.getWidth() - 36.0f), ph = std::max (0.0f, area.getHeight() - 44.0f);
    // Needs the song's tempo as well as the chain, since the echoes are placed against beats.
    // Beat, spacing and span are used in one common time unit.
    const auto e = rules::echoes (chain, context.status().song.bpm);
    const auto xOf = [&] (double t) { return left + (float) (pw * t / e.span); };

    // Nine lines, for beats 0 to 8; those at 0, 4 and 8 are the brighter ones.
    for (int i = 0; i <= 8; ++i)
    {
        g.setColour (withAlpha (white, i % 4 == 0 ? 0.12f : 0.05f)); // bar lines brighter
        vline (g, xOf (i * e.beat), top, ph);
    }
    g.setColour (withAlpha (white, 0.85f));
    g.fillRoundedRectangle (left - 3.0f, top, 6.0f, ph, 3.0f);

    const bool pingPong = chain.delayPingPong;
    // Counted from 1, because the echo's number times the spacing is its time; its level is
    // therefore at i - 1.
    for (int i = 1; i <= e.count; ++i)
    {
        // This is the echo's own level and hides the panel's member of the same name inside the
        // loop.
        const float level = e.levels[(size_t) (i - 1)];
        const float hh = std::clamp (level, 0.0f, 1.0f) * ph;
        float yc = top + ph / 2.0f - hh / 2.0f;
        auto c = p.colour;
        if (pingPong)
        {
            // Odd echoes move up and even ones down by a quarter of their height, 10 for a bar of
            // 40, so the sides can be told apart. Without ping-pong they all stay centred.
            yc += (i % 2 == 1 ? -hh : hh) / 4.0f;
            if (i % 2 == 0)
                c = c.withRotatedHue (0.08f);
        }
        // Opacity rises faster than the level, and faint echoes keep a minimum: 0.3 gives 0.66,
        // 0.05 would give 0.11 and is raised to 0.15. The dim factor comes last, so it lowers that
        // minimum too.
        g.setColour (withAlpha (c, std::clamp (2.2f * level, 0.15f, 1.0f) * p.dim));
        g.fillRoundedRectangle (xOf (i * e.spacing) - 3.0f, yc, 6.0f, hh, 3.0f);
    }
    g.setColour (p.theme.textDim);
    g.drawText ("2 BARS", juce::Rectangle<float> (left, area.getY() + 6.0f, 80.0f, 11.0f), juce::Justification::centredLeft);
    g.drawText (pingPong ? "LEFT  /  RIGHT" : "BOTH SIDES", juce::Rectangle<float> (left + pw - 140.0f, area.getY() + 6.0f, 140.0f, 11.0f),
                juce::Justification::centredRight);
}

// The dry voice is a bar at time zero; the tail begins after the pre-delay and falls away to the
// right, so the gap between the two is the pre-delay itself.
void VocalPanel::paintReverb (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const
{
    frame (g, area);
    const float left = area.getX() + 18.0f, top = area.getY() + 22.0f;
    const float pw = std::max (0.0f, area.getWidth() - 36.0f), ph = std::max (0.0f, area.getHeight() - 44.0f), bottom = top + ph;
    const auto tail = rules::reverbTail (chain);
    const auto xOf = [&] (double t) { return left + (float) (pw * t / tail.span); };

    // One line per whole second that fits: a span of 3.5 draws 0 to 3.
    for (int i = 0; i <= (int) tail.span; ++i)
    {
        g.setColour (withAlpha (white, 0.05f));
        vline (g, xOf (i), top, ph);
        g.setColour (withAlpha (white, 0.28f));
        g.drawText (juce::String (i) + "s", juce::Rectangle<float> (xOf (i) + 3.0f, bottom + 4.0f, 30.0f, 11.0f),
                    juce::Justification::centredLeft);
    }

    // The mix sets the tail's height, with limits: 0.25 gives 60% of the plot, anything below
    // 0.0625 stays at 15%, and from about 0.42 it is full.
    const float peak = std::clamp (chain.reverbMix * 2.4f, 0.15f, 1.0f);
    const float yPeak = top + (1.0f - peak) * ph;
    juce::Path shape;
    // Starts on the baseline, so the first point of the loop draws the steep front straight up to
    // the peak.
    shape.startNewSubPath (xOf (tail.pre), bottom);
    for (int i = 0; i <= 160; ++i)
    {
        const double t = tail.pre + (tail.span - tail.pre) * i / 160.0;
        // The exponent is -3 once the decay time has passed, leaving a thousandth of the peak;
        // after a third of that time a tenth is left.
        shape.lineTo (xOf (t), bottom - (bottom - yPeak) *
                                            (float) std::pow (10.0, -3.0 * (t - tail.pre) / tail.decay)); // 60 dB down at the decay time
    }
    // Down to the baseline at the right edge, so the closed shape stands flat on it.
    shape.lineTo (left + pw, bottom);
    shape.closeSubPath();
    // The tone's sign picks the colour and its size how much is mixed in: -0.6 blends in 30% of
    // the violet, and 0 leaves the module's own colour.
    const auto tint =
        p.colour.interpolatedWith (juce::Colour (chain.reverbTone < 0.0f ? 0xff7a5cffu : 0xffffe0f0u), std::abs (chain.reverbTone) * 0.5f);
    // The gradient begins at the tail's peak and is almost clear at the bottom right, so the tint
    // fades along with the sound.
    g.setGradientFill (juce::ColourGradient (withAlpha (tint, 0.55f * p.dim), xOf (tail.pre), yPeak, tint.withAlpha ((juce::uint8) 5),
                                             left + pw, bottom, false));
    g.fillPath (shape);

    g.setColour (withAlpha (white, 0.85f));
    g.fillRoundedRectangle (left - 3.0f, top, 6.0f, ph, 3.0f);
    g.setColour (p.theme.textDim);
    g.drawText ("FADES OVER " + juce::String (tail.decay, 1) + " S",
                juce::Rectangle<float> (left + pw - 200.0f, area.getY() + 6.0f, 200.0f, 11.0f), juce::Justification::centredRight);
}
