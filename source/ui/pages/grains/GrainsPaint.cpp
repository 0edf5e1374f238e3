// The grains page's drawing: the display (the sound's name and facts, its waveform with the chops,
// trims and position, the live grains), the captions and cells, the link dots, the grain-shape and
// filter panels, the output meter and the notes at the top. Drawn from the live state on every
// repaint; only the grain trail and the curves' storage are kept between paints.

#include "ui/pages/grains/GrainsPage.h"

#include "ui/pages/grains/GrainsDrawRules.h"
#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;
using Rect = juce::Rectangle<float>;

// The page's other vertical positions, such as 68, 102 and 108, are written as absolute pixels and
// not as offsets from displayTop; moving the display means changing them as well.
constexpr float displayTop = 56.0f, displayCorner = 16.0f, panelCorner = 14.0f, cellCorner = 8.0f;
constexpr float gridStep = 40.0f;
constexpr float holdFade = 0.35f;  // the cells in hold mode, where they don't play
constexpr float grainGlow = 14.0f; // a live grain's glow radius

// alpha is a byte, 0 to 255. The cast picks JUCE's byte overload; the float one takes 0 to 1
// instead.
juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

// Replaces the colour's own alpha; where a fade has to scale it, the code uses
// withMultipliedAlpha.
juce::Colour withByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

void caption (juce::Graphics& g, const sv::ui::Theme& t, const juce::String& text, Rect area, juce::Justification where)
{
    g.setColour (t.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.14f));
    g.drawText (text, area, where, false);
}

void panel (juce::Graphics& g, const sv::ui::Theme& t, Rect area)
{
    g.setColour (t.panel);
    g.fillRoundedRectangle (area, panelCorner);
    g.setColour (t.line);
    // A stroke is centred on its path, so the half-pixel inset puts the 1 px outline on whole
    // pixels inside the panel instead of smearing it over two.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f, panelCorner, 1.0f);
}

void panelTitle (juce::Graphics& g, const sv::ui::Theme& t, const juce::String& text, Rect area, juce::Justification where)
{
    g.setColour (t.textDim);
    g.setFont (sv::ui::mono (9.5f, false, 0.14f));
    g.drawText (text, area, where, false);
}

Rect boundsOf (const juce::Component& c)
{
    return c.getBounds().toFloat();
}

// The display's face: its gradient, outline and grid.
void paintBackdrop (juce::Graphics& g, Rect area, const sv::ui::Theme& t)
{
    const float p = area.getHeight();
    // Runs straight down in page coordinates, from displayTop to the display's bottom edge, so
    // area is expected to start at displayTop.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0c0b10), 0.0f, displayTop,
                                             juce::Colour (0xff0a0a0c).interpolatedWith (t.accentDeep, 0.18f), 0.0f, displayTop + p,
                                             false));
    g.fillRoundedRectangle (area, displayCorner);
    g.setColour (white (0x0f));
    g.drawRoundedRectangle (0.5f, displayTop + 0.5f, area.getWidth() - 1.0f, p - 1.0f, displayCorner, 1.0f);

    g.setColour (white (0x06));
    // Starts one step in, so no line falls on the left edge: a width of 100 gets lines at 40 and
    // 80. They run from 102 down to 8 px above the display's bottom (48 + p against 56 + p).
    for (float x = gridStep; x < area.getWidth(); x += gridStep)
        g.fillRect (x, 102.0f, 1.0f, 48.0f + p - 102.0f);
}

// The sound's bars on a strip r high: one every 2 pixels, brighter inside the trims.
void paintBars (juce::Graphics& g, const std::vector<float>& peaks, const rules::Trims& trims, int pageWidth, float r)
{
    const float middle = 108.0f + r / 2.0f;
    const int bars = rules::barCount (pageWidth);
    // Neither 0 nor 1, so the first bar is sure to set a colour; after that the colour is set only
    // where the bars cross a trim.
    int shade = -1;
    for (int i = 0; i < bars; ++i)
    {
        const float f = (float) i / (float) bars;
        const int inside = f >= trims.start && f <= trims.end ? 1 : 0;
        if (inside != shade)
        {
            shade = inside;
            g.setColour (white (inside != 0 ? 0x9e : 0x24));
        }
        const float a = juce::jmax (rules::peakAt (peaks, f) * r * 0.46f, 0.8f);
        g.fillRect (18.0f + 2.0f * (float) i, middle - a, 1.2f, 2.0f * a);
    }
}
} // namespace

void GrainsPage::paint (juce::Graphics& g)
{
    sv::ui::guarded ("the grains page's paint", [&] { paintPage (g); });
}

// Reads the settings, the sound and the live state once at the start and hands them to the steps
// below. The order matters: the display's face goes down first, then the sound, then the grains
// and the drop highlight over them.
void GrainsPage::paintPage (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto& s = settings();
    const auto geo = pageGeometry();
    // Holding the shared pointer keeps this sound alive until the paint ends, even if a load
    // replaces it meanwhile.
    const auto source = context.grainSound();
    // One reading for the whole paint, so the grains, the playing cell and the meter show the same
    // moment.
    const auto live = context.grainsLive();

    // The tick repaints the display, the cells and the meter alone: what lies outside is skipped.
    if (g.clipRegionIntersects (geo.display().getSmallestIntegerContainer()))
    {
        // Clipped to the display alone, the tick's other regions don't slow every grain's fill.
        const juce::Graphics::ScopedSaveState inDisplay (g);
        g.reduceClipRegion (geo.display().getSmallestIntegerContainer());
        // Also runs without a sound, when it shows the invitation to drop one; that text changes
        // during a drag, so the highlight below is needed only over a loaded sound.
        paintDisplay (g, geo, source.get());
        if (source != nullptr)
        {
            paintSound (g, geo, source, live);
            paintGrains (g, geo, live);
            if (fileOver)
            {
                g.setColour (withByte (t.accent, 0x33));
                g.fillRoundedRectangle (geo.display(), displayCorner);
                g.setColour (t.text);
                g.setFont (sv::ui::font (18.0f, sv::ui::medium, 0.0f));
                g.drawText ("Let go to play it", geo.display(), juce::Justification::centred, false);
            }
        }
    }

    // The step clock and the captions over the controls.
    const auto slower = boundsOf (slowerButton);
    // The clock is dimmed outside step mode.
    g.setColour (s.mode == sv::grains::modeStep ? t.text : withByte (t.textDim, 0x80));
    g.setFont (sv::ui::mono (11.0f, true, 0.1f));
    // The clamp keeps the stored clock inside the table of names.
    g.drawText (sv::grains::divName (juce::jlimit (0, sv::grains::numSteps - 1, s.clock)),
                Rect (slower.getRight(), slower.getY(), 70.0f, slower.getHeight()), juce::Justification::centred, false);
    // The captions start 14 px above their control and are 12 px high, which leaves a gap of 2 px.
    caption (g, t, "CLOCK", { slower.getRight(), slower.getY() - 14.0f, 70.0f, 12.0f }, juce::Justification::centred);
    const auto hold = boundsOf (modeButtons[0]);
    caption (g, t, "MODE", { hold.getX(), hold.getY() - 14.0f, hold.getWidth(), 12.0f }, juce::Justification::centredLeft);
    const auto eight = boundsOf (chopsButtons[0]);
    caption (g, t, "CHOPS", { eight.getX(), eight.getY() - 14.0f, 84.0f, 12.0f }, juce::Justification::centredLeft);

    if (g.clipRegionIntersects (geo.cellRow().expanded (2.0f, 16.0f).getSmallestIntegerContainer()))
        paintCells (g, geo, source.get(), live.currentStep);

    // The link dots; an unlinked dial names the chop it edits.
    const int edited = rules::editedCell (selectedCell);
    for (const auto& knob : knobs)
    {
        // The drawn dot is 3 px smaller on each side than the rectangle mouseDown passes to the
        // hit test: one of 16 px shows a circle of 10.
        const auto dot = knob.dot.reduced (3.0f);
        // Looked up by the settings value the dial edits, not by the dial's place in the array.
        if (s.link[(size_t) knob.index])
        {
            g.setColour (t.accent);
            g.fillEllipse (dot);
            continue;
        }
        g.setColour (withByte (t.textDim, 0x99));
        g.drawEllipse (dot, 1.5f);
        if (edited < 0)
            continue; // no cell picked: the dial edits every cell
        g.setColour (t.accentLight);
        g.setFont (sv::ui::mono (8.5f, true, 0.1f));
        // Cells count from 0 and labels from 1, so cell 0 reads "CHOP 1". The label is centred 13
        // px above its dot.
        g.drawText ("CHOP " + juce::String (edited + 1), Rect (70.0f, 12.0f).withCentre (knob.dot.getCentre().translated (0.0f, -13.0f)),
                    juce::Justification::centred, false);
    }

    // One rectangle round both panels: the first starts at 56 and the second ends at 266 + 268 =
    // 534, which is 56 + 478.
    if (g.clipRegionIntersects ({ getWidth() - 284, 56, 284, 478 }))
        paintPanels (g);
    paintMeter (g, live.peak);
    paintNotes (g);
}

void GrainsPage::paintDisplay (juce::Graphics& g, const rules::Geometry& geo, const sv::grains::Source* sound)
{
    const auto& t = *theme;
    const auto area = geo.display();
    const float p = geo.displayHeight;
    // The full-size gradient costs more than the rest of a tick's repaint: kept until the size or the
    // theme changes.
    displayBackdrop.draw (g, area.getSmallestIntegerContainer(), backdropTheme != &t || backdropHeight != p,
                          [&] (juce::Graphics& into) { paintBackdrop (into, area, t); });
    // Stored after the draw, so the next paint compares with what the image really shows. The
    // theme is compared by its address, not by its colours.
    backdropTheme = &t;
    backdropHeight = p;

    // With a sound loaded, paintSound fills the display instead.
    if (sound != nullptr)
        return;
    g.setColour (fileOver ? t.accentLight : t.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, -0.01f));
    // The two lines are placed by the heights of their boxes: the first is centred at 0.41 of the
    // display's height and the second at 0.22 + 0.39 = 0.61. At 300 px that is 123 and 183 px
    // below the top.
    g.drawText (fileOver ? "Let go to play it" : "Drop a sound here", Rect (0.0f, displayTop, area.getWidth(), 0.82f * p),
                juce::Justification::centred, false);
    g.setColour (t.textDim);
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.drawText ("any sample, loop or vocal from your computer or your DAW, a track of your song, or one from your library",
                Rect (0.0f, displayTop + 0.22f * p, area.getWidth(), 0.78f * p), juce::Justification::centred, false);
}

void GrainsPage::paintSound (juce::Graphics& g, const rules::Geometry& geo, const sv::grains::SourcePtr& sound,
                             const sv::ui::PageContext::GrainsLive& live)
{
    const auto& t = *theme;
    const auto& s = settings();
    // The strip starts at 108 and ends 26 px above the display's bottom, which leaves room for the
    // chop numbers: at a display height of 300, r is 222, the strip ends at 330 and the display at
    // 356.
    const float w = geo.stripWidth, r = geo.displayHeight - 78.0f;
    const int n = geo.chops;
    const auto trims = rules::trimsOf (s);
    // The left edge of chop k; k = n gives the last chop's right edge. The chops split the trimmed
    // part evenly: with trims at 0.2 and 0.8 and 8 chops, edge 4 lies at 0.5 of the sound.
    const auto chopX = [&] (int k) { return geo.stripXOf (trims.start + (trims.end - trims.start) * (float) k / (float) n); };
    const bool holdMode = s.mode == sv::grains::modeHold;
    const int picked = rules::highlightedCell (selectedCell, n);

    // The name and the facts.
    g.setColour (t.text);
    g.setFont (sv::ui::font (16.0f, sv::ui::medium, 0.0f));
    // The last argument lets JUCE shorten a long name with an ellipsis.
    g.drawText (sound->name, Rect (18.0f, 68.0f, w, 19.0f), juce::Justification::centredLeft, true);
    g.setColour (t.textDim);
    g.setFont (sv::ui::mono (10.0f, false, 0.12f));
    g.drawText (rules::headerText (sound->rate, sound->buffer.getNumSamples(), sound->bpm, sound->key), Rect (18.0f, 87.0f, w, 15.0f),
                juce::Justification::centredLeft, true);

    const bool playing = live.heldNotes > 0 && live.lastNote >= 0;
    if (playing)
    {
        g.setColour (withByte (t.accent, 0x40));
        // The pill starts 420 px left of the strip's right end, clear of the right-aligned text
        // drawn next; on a strip narrower than 420 it starts at the strip's left end.
        g.fillRoundedRectangle (18.0f + w - juce::jmin (w, 420.0f), 68.0f, juce::jmin (w, 110.0f), 20.0f, 10.0f);
        g.setColour (t.accentLight);
        g.setFont (sv::ui::mono (10.0f, true, 0.12f));
        g.drawText (rules::pillText (live.lastNote, live.heldNotes),
                    Rect (18.0f + w - juce::jmin (w, 420.0f), 68.0f, juce::jmin (w, 110.0f), 20.0f), juce::Justification::centred, false);
    }
    g.setFont (sv::ui::mono (10.0f, playing, 0.12f));
    // Follows the sounding grains and not the held notes, so the text can stay lit while grains
    // ring on after the last note ended.
    g.setColour (live.liveGrains > 0 ? t.accentLight : t.textDim);
    g.drawText (rules::playText (live.liveGrains, s.mode), Rect (18.0f, 70.0f, w, 16.0f), juce::Justification::centredRight, false);

    // The waveform, brighter inside the trims, over the picked chop.
    if (!holdMode && picked >= 0)
    {
        g.setColour (withByte (t.accent, 0x21));
        g.fillRect (chopX (picked), 108.0f, chopX (picked + 1) - chopX (picked), r);
    }
    if (!sound->peaks.empty())
    {
        // Kept until the sound, the trims or the strip change.
        const bool stale = barsSound.lock() != sound || barsTrims.start != trims.start || barsTrims.end != trims.end ||
                           barsWidth != getWidth() || barsHeight != r;
        waveformBars.draw (g, Rect (18.0f, 108.0f, w + 2.0f, r).getSmallestIntegerContainer(), stale,
                           [&] (juce::Graphics& into) { paintBars (into, sound->peaks, trims, getWidth(), r); });
        // A weak pointer, so the kept image doesn't hold an old sound in memory. Once that sound
        // is gone, lock() gives null, which differs from the new sound, and the bars are drawn
        // again.
        barsSound = sound;
        barsTrims = trims;
        barsWidth = getWidth();
        barsHeight = r;
    }

    // The chops' lines and numbers.
    for (int k = 0; k <= n; ++k)
    {
        // n chops need n + 1 lines; the two outer ones, at the trims, are brighter.
        g.setColour (white (k == 0 || k == n ? 0x59 : 0x1f));
        // Cut to a whole pixel, so the 1 px line stays sharp.
        g.fillRect ((float) (int) chopX (k), 108.0f, 1.0f, r + 4.0f);
    }
    for (int k = 0; k < n; ++k)
    {
        const bool lit = k == picked && !holdMode;
        g.setColour (lit ? t.accentLight : withByte (t.textDim, 0xb2));
        g.setFont (sv::ui::mono (9.0f, lit, 0.1f));
        g.drawText (juce::String (k + 1), Rect (chopX (k), 114.0f + r, chopX (k + 1) - chopX (k), 14.0f), juce::Justification::centred,
                    false);
    }

    // The trim handles and the position marker.
    g.setColour (withByte (t.text, 0xd9));
    // Each handle is 6 px wide, centred on its trim, and reaches from 102 to 118, across the
    // strip's top edge at 108.
    for (const float trim : { trims.start, trims.end })
        g.fillRoundedRectangle (geo.stripXOf (trim) - 3.0f, 102.0f, 6.0f, 16.0f, 3.0f);
    const float marker = geo.stripXOf (rules::markerFraction (s, selectedCell, n));
    g.setColour (t.accentLight);
    g.fillRect (marker - 1.0f, 106.0f, 2.0f, r + 4.0f);
    juce::Path triangle;
    // The tip points down to 106, where the marker's line begins.
    triangle.addTriangle (marker - 6.0f, 98.0f, marker + 6.0f, 98.0f, marker, 106.0f);
    g.fillPath (triangle);
}

// Draws one glow and one bright bar for each display slot, from the kept trail and not from the
// live levels directly, so a grain that has ended fades instead of vanishing.
void GrainsPage::paintGrains (juce::Graphics& g, const rules::Geometry& geo, const sv::ui::PageContext::GrainsLive& live)
{
    const auto& t = *theme;
    const float r = geo.displayHeight - 78.0f, middle = 108.0f + r / 2.0f;
    for (size_t i = 0; i < grainX.size(); ++i)
    {
        // Moves the trail on by one step per paint, so its speed follows how often the display is
        // repainted. It comes before the faintness test so that slots too faint to draw are
        // brought up to date as well.
        rules::stepTrail (grainX[i], grainAlpha[i], live.grainPos[i], live.grainLevel[i], geo);
        const float a = grainAlpha[i];
        if (a < rules::faintestGrain)
            continue;
        // A brighter grain stands taller: full alpha gives 0.8 of the strip's height, an alpha of
        // 0.2 gives 0.36.
        const float x = grainX[i], h = (0.25f + 0.55f * a) * r;
        // The glow has faded out 14 px from its centre: beyond that circle the tall ellipse draws
        // nothing, so only its part inside is filled.
        const float glow = juce::jmin (h, 2.0f * grainGlow);
        // The closing true makes the gradient radial, from the grain's centre out to grainGlow,
        // where it is fully transparent.
        g.setGradientFill (juce::ColourGradient (t.accentLight.withAlpha (rules::alphaByte (a)), x, middle,
                                                 t.accent.withAlpha ((juce::uint8) 0), x + grainGlow, middle, true));
        g.fillEllipse (x - grainGlow, middle - glow / 2.0f, 2.0f * grainGlow, glow);
        g.setColour (juce::Colours::white.withAlpha (rules::alphaByte (0.8f * a)));
        // The bar takes 0.64 of the grain's height, centred on the strip's middle line.
        g.fillRoundedRectangle (x - 1.0f, middle - 0.32f * h, 2.0f, 0.64f * h, 1.0f);
    }
}

void GrainsPage::paintCells (juce::Graphics& g, const rules::Geometry& geo, const sv::grains::Source* sound, int step)
{
    const auto& t = *theme;
    const auto& s = settings();
    const int n = geo.chops;
    // In hold mode the whole row is dimmed; the colours are multiplied by this, so each keeps its
    // own transparency too.
    const float fade = s.mode == sv::grains::modeHold ? holdFade : 1.0f;
    const bool keys = s.mode == sv::grains::modeKeys;
    // No cell is outlined in hold mode, even though selectedCell keeps its value.
    const int picked = s.mode == sv::grains::modeHold ? -1 : rules::highlightedCell (selectedCell, n);
    const bool waveforms = sound != nullptr && !sound->peaks.empty();
    const auto trims = rules::trimsOf (s);
    const int bars = rules::cellBars (geo.cellWidth);

    for (int i = 0; i < n; ++i)
    {
        const auto cell = geo.cell (i);
        // A step number outside the row matches no cell, so nothing lights up.
        const bool playing = s.mode == sv::grains::modeStep && i == step;
        // In keys mode the cells' on switches don't count: each cell is drawn as a key that can be
        // played.
        const bool on = keys || s.cellOn[(size_t) i];

        g.setColour ((playing ? withByte (t.accent, 0x8c) : on ? t.raised : t.inset).withMultipliedAlpha (fade));
        g.fillRoundedRectangle (cell, cellCorner);
        if (i == picked)
        {
            g.setColour (t.accentLight);
            g.drawRoundedRectangle (cell.reduced (0.75f), cellCorner, 1.5f);
        }
        else
        {
            g.setColour (t.line.withMultipliedAlpha (fade));
            g.drawRoundedRectangle (cell.reduced (0.5f), cellCorner, 1.0f);
        }

        if (!on)
        {
            g.setColour (withByte (t.textDim, 0x59));
            // A cell that is off gets a slash from lower left to upper right, and neither bars nor
            // a label.
            g.drawLine (cell.getX() + 8.0f, cell.getY() + 50.0f, cell.getRight() - 8.0f, cell.getY() + 8.0f, 1.0f);
            continue;
        }
        const int chop = rules::cellChopShown (s, i, n);
        if (waveforms)
        {
            g.setColour (juce::Colours::white.withAlpha (rules::alphaByte (0.45f * fade)));
            for (int j = 0; j < bars; ++j)
            {
                // Half the bar's height: a peak of 1 gives 17 px, so the bar covers 18 to 52 px
                // below the cell's top, around the middle at 35. Silence still shows 1 px.
                const float a =
                    juce::jmax (rules::peakAt (sound->peaks, rules::cellBarFraction (trims, chop, j, bars, n)) * 34.0f * 0.5f, 0.5f);
                g.fillRect (cell.getX() + 6.0f + 2.0f * (float) j, cell.getY() + 35.0f - a, 1.0f, 2.0f * a);
            }
        }
        g.setColour ((playing ? t.text : t.textDim).withMultipliedAlpha (fade));
        g.setFont (sv::ui::mono (9.5f, true, 0.08f));
        // Keys mode names the note the cell plays; the other modes show the chop it holds, counted
        // from 1, which need not be the cell's own number.
        g.drawText (keys ? rules::noteName (rules::firstKeyNote + i) : juce::String (chop + 1),
                    Rect (cell.getX() + 7.0f, cell.getY() + 4.0f, juce::jmax (geo.cellWidth - 14.0f, 0.0f), 12.0f),
                    juce::Justification::centredLeft, false);
    }
    caption (g, t, rules::cellsCaption (s.mode), { 0.0f, geo.displayHeight + 100.0f, geo.display().getWidth(), 12.0f },
             juce::Justification::centredLeft);
}

// Both panels hang from the page's right edge, 284 px wide; the grain curve and the filter curve
// are worked out point by point from the live settings on each call.
void GrainsPage::paintPanels (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto& s = settings();
    const float w = (float) getWidth();

    // The grain shape.
    panel (g, t, { w - 284.0f, 56.0f, 284.0f, 196.0f });
    panelTitle (g, t, "GRAIN SHAPE", { w - 268.0f, 100.0f, 252.0f, 14.0f }, juce::Justification::centredLeft);
    shapeCurve.clear();
    shapeArea.clear();
    for (int i = 0; i < rules::shapePoints; ++i)
    {
        // Dividing by one less than the number of points makes the last one land exactly on 1.
        const float at = (float) i / (float) (rules::shapePoints - 1);
        // Runs from w - 264 to w - 20; a value of 0 sits on the base line at 198 and a value of 1
        // at 120.
        const float x = w - 264.0f + 244.0f * at, y = 198.0f - 78.0f * rules::shapeValue (s.env, at);
        if (i == 0)
        {
            shapeCurve.startNewSubPath (x, y);
            shapeArea.startNewSubPath (x, y);
            continue;
        }
        shapeCurve.lineTo (x, y);
        shapeArea.lineTo (x, y);
    }
    // Only the filled area is closed along the base line; the curve stays open, so its stroke
    // draws no line there.
    shapeArea.lineTo (w - 20.0f, 198.0f);
    shapeArea.lineTo (w - 264.0f, 198.0f);
    shapeArea.closeSubPath();
    // The fade spans 120 to 198, the same heights the curve moves between.
    g.setGradientFill (juce::ColourGradient (withByte (t.accent, 0x73), 0.0f, 120.0f, withByte (t.accent, 0x05), 0.0f, 198.0f, false));
    g.fillPath (shapeArea);
    g.setColour (t.accentLight);
    g.strokePath (shapeCurve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (t.text);
    g.setFont (sv::ui::mono (11.0f, true, 0.12f));
    // The clamp keeps the stored shape inside the table of names.
    g.drawText (sv::grains::envName (juce::jlimit (0, sv::grains::numEnvs - 1, s.env)).toUpperCase(),
                Rect (w - 234.0f, 208.0f, 184.0f, 30.0f), juce::Justification::centred, false);

    // The filter's response.
    panel (g, t, { w - 284.0f, 266.0f, 284.0f, 268.0f });
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (w - 268.0f, 314.0f, 252.0f, 70.0f, 8.0f);
    filterCurve.clear();
    for (int i = 0; i < rules::filterPoints; ++i)
    {
        // Points are 2.52 px apart, so point 100 falls on the right edge of the 252 px box.
        const float x = w - 268.0f + 2.52f * (float) i, y = rules::filterY (rules::filterDb (s, rules::filterHz (i)));
        if (i == 0)
            filterCurve.startNewSubPath (x, y);
        else
            filterCurve.lineTo (x, y);
    }
    // Lit when at least one of the two filters is on.
    g.setColour (s.hpOn || s.lpOn ? t.accentLight : t.textDim);
    g.strokePath (filterCurve, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    panelTitle (g, t, "FILTER", { w - 284.0f, 282.0f, 284.0f, 14.0f }, juce::Justification::centred);
}

void GrainsPage::paintMeter (juce::Graphics& g, float peak)
{
    const auto dial = boundsOf (outputDial);
    // The track stands 16 px right of the output dial and is 30 px shorter: a dial 100 px high
    // gets a track of 70.
    const Rect track (dial.getRight() + 16.0f, dial.getY() + 10.0f, 8.0f, dial.getHeight() - 30.0f);
    // A dial 30 px high or less, for instance one not laid out yet, leaves no room for a meter.
    if (track.getHeight() <= 0.0f)
        return;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (track, 4.0f);
    // Trimming from the top leaves the bottom end fixed, so the bar grows upwards with the peak.
    const auto fill = track.withTrimmedTop (rules::meterOffset (peak, track.getHeight()));
    if (fill.getHeight() <= 0.0f)
        return;
    g.setColour (rules::meterHot (peak) ? juce::Colour (0xffff5a5a) : theme->accent);
    g.fillRoundedRectangle (fill, 4.0f);
}

void GrainsPage::paintNotes (juce::Graphics& g)
{
    const auto& t = *theme;
    // Tests the message's age here as well, so an old one isn't drawn even if the tick hasn't
    // cleared it yet.
    if (rules::messageShown (message, messageTime, juce::Time::getMillisecondCounter()))
    {
        const float left = (float) libraryButton.getRight() + 16.0f;
        g.setColour (t.accentLight);
        g.setFont (sv::ui::font (12.5f, sv::ui::medium, 0.0f));
        // The text starts 16 px after the library button and ends 12 px before the hold button,
        // which together make the 28; a longer message is cut with an ellipsis.
        g.drawText (message, Rect (left, 8.0f, (float) holdButton.getX() - (float) libraryButton.getRight() - 28.0f, 34.0f),
                    juce::Justification::centredLeft, true);
    }
    if (busy)
    {
        const auto add = boundsOf (addButton);
        g.setColour (t.accentLight);
        g.setFont (sv::ui::mono (10.0f, true, 0.12f));
        // Sits 40 px below the top of the add button and ends at the page's right edge.
        g.drawText ("RECORDING INTO YOUR SONG...", Rect ((float) getWidth() - 260.0f, add.getY() + 40.0f, 260.0f, add.getHeight()),
                    juce::Justification::centredRight, false);
    }
}
