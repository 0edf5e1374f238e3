// The auto-tune panel's picture: the dimmed editor, the card's header and status, the tuning meter
// at the playhead, the pitch graph's 8 s window and the keyboard of notes to leave out.

#include "ui/pages/vocals/TunePanel.h"

#include <cmath>

namespace autotune = sv::ui::autotune;

namespace
{
const juce::Colour tuneBlue (0xff7aa7ff);

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// The point at radius from centre, with angle in radians clockwise from straight up. Screen y
// grows downwards, so the cosine is subtracted: angle 0 lies above the centre and pi / 2 to its
// right.
juce::Point<float> onMeter (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

bool blackKey (int pc)
{
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

// Paints from back to front: dim, card, header, status, then the three drawn areas. The play
// position is read once and handed to both the meter and the graph, so the two show the same
// moment within one picture.
void TunePanel::paint (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const auto c = card();
    const juce::Rectangle<float> cf ((float) c.left, (float) c.top, (float) c.width, (float) c.height);
    const float cx = c.centreX();

    {
        // The opaque card covers the dim's middle.
        juce::Graphics::ScopedSaveState dim (g);
        // The hole is 22 px smaller than the card on each side, as much as its corner radius. The
        // dim therefore runs on beneath the edge, and no bright editor shows through outside the
        // rounded corners.
        g.excludeClipRegion (juce::Rectangle<int> (c.left, c.top, c.width, c.height).reduced (22));
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xb8));
    }
    {
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path outline;
        outline.addRoundedRectangle (cf, 22.0f);
        // The flat fill and the glow are both plain rectangles; this clip is what gives them the
        // card's rounded corners.
        g.reduceClipRegion (outline);
        g.setColour (theme.inset.interpolatedWith (juce::Colour (0xff09090c), 0.7f));
        g.fillRect (cf);
        // The glow's radius is the distance to the second gradient point, 560 - 200 = 360 px,
        // which makes the 720 px box filled below.
        const juce::Point<float> centre (cx, (float) c.top + 200.0f);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0x297aa7ff), centre, juce::Colour (0x007aa7ff), { cx, (float) c.top + 560.0f }, true));
        // Transparent past its radius: only the circle's box is filled.
        g.fillRect (juce::Rectangle<float> (720.0f, 720.0f).withCentre (centre).getIntersection (cf));
    }
    g.setColour (white (0x1a));
    // Moved in by half a pixel so that the 1 px stroke covers whole pixels instead of smearing
    // over two. The clamps keep the size from going negative in a very small editor.
    g.drawRoundedRectangle ((float) c.left + 0.5f, (float) c.top + 0.5f, (float) std::max (c.width - 1, 0),
                            (float) std::max (c.height - 1, 0), 22.0f, 1.0f);

    // 28 px are left free on both sides. cardOf takes 40 px off the editor with no lower limit, so
    // the card's sizes can be small or negative and each text size is clamped at 0.
    const int textWidth = std::max (c.width - 56, 0);
    const int h1 = std::min (std::max (c.height - 48, 0), 14);
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.18f));
    g.drawText ("AUTO-TUNE", c.left + 28, c.top + 24, textWidth, h1, juce::Justification::centredLeft, false);
    // Only the text of the path is needed here. The source need not be an absolute path:
    // "takes/verse 2.wav" shows as "verse 2".
    const auto takeName = juce::File::createFileWithoutCheckingPath (tune.source).getFileNameWithoutExtension();
    g.setColour (theme.text);
    g.setFont (sv::ui::font (26.0f, sv::ui::medium, -0.02f));
    g.drawText (takeName, c.left + 28, c.top + 24 + h1, std::max (textWidth - 200, 0), std::min (std::max (c.height - 48, 0) - h1, 40),
                juce::Justification::centredLeft, true);

    const auto cross = closeBox.toFloat();
    // The cross keeps 9 px from each side of closeBox, so the area that takes the click is larger
    // than the drawn strokes.
    const float d = std::max (cross.getWidth() - 18.0f, 0.0f), e = std::max (cross.getHeight() - 18.0f, 0.0f);
    g.setColour (theme.textDim);
    g.drawLine (cross.getX() + 9.0f, cross.getY() + 9.0f, cross.getX() + 9.0f + d, cross.getY() + 9.0f + e, 1.6f);
    g.drawLine (cross.getX() + 9.0f + d, cross.getY() + 9.0f, cross.getX() + 9.0f, cross.getY() + 9.0f + e, 1.6f);

    if (dirty || jobBusy)
    {
        g.setColour (tuneBlue);
        g.setFont (sv::ui::mono (10.0f, true, 0.12f));
        // A pending change wins over a running job: an edit made while the song is still tuning
        // shows as the newer state.
        g.drawText (dirty ? "CHANGED: TUNING IN A MOMENT" : "TUNING YOUR VOCAL...", c.left + c.width - 460, c.top + 32, 300, 16,
                    juce::Justification::centredRight, false);
    }

    const auto live = context.studioLive();
    // The play position counts frames at 48000 a second, whatever the take's own rate; the pitch
    // tracks are then looked up by time.
    const double seconds = live.playPosition / 48000.0;
    paintMeter (g, theme, autotune::readingAt (sung, targets, correction, seconds, live.playing), live.playing);
    paintGraph (g, theme, seconds, live.playing);
    paintKeys (g, theme);
}

// Draws the dial behind, then ticks, scale numbers, needle and texts. The ticks show how far the
// singing was off and the needle where the tuned note lies: sung +30 cents with a correction of
// -0.2 semitones lights the ticks from 0 to +30 and sets the needle at +10.
void TunePanel::paintMeter (juce::Graphics& g, const sv::ui::Theme& theme, const autotune::Reading& reading, bool playing) const
{
    const auto c = card();
    const juce::Point<float> centre (c.centreX(), c.meterY());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillEllipse (centre.x - 115.0f, centre.y - 115.0f, 230.0f, 230.0f);
    g.setColour (white (0x14));
    g.drawEllipse (centre.x - 114.0f, centre.y - 114.0f, 228.0f, 228.0f, 1.0f);

    // One tick every 5 cents gives 41 in all, and those at multiples of 25 are longer and thicker.
    // The remainder is 0 for negative multiples as well, so both halves match.
    for (int v = -100; v <= 100; v += 5)
    {
        const bool major = v % 25 == 0;
        const float angle = autotune::meterAngle (v);
        g.setColour (autotune::tickLit (v, reading) ? juce::Colour (0xe67aa7ff) : white (0x29));
        // Ticks share their outer end at 105 px and grow inwards, 16 px for a major one and 9 px
        // for the others.
        g.drawLine ({ onMeter (centre, 105.0f, angle), onMeter (centre, major ? 89.0f : 96.0f, angle) }, major ? 2.0f : 1.2f);
    }

    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.06f));
    for (const int v : { -100, -50, 0, 50, 100 })
    {
        // The numbers stand outside the disc, whose radius is 115 px, each centred on its tick's
        // direction.
        const auto at = onMeter (centre, 133.0f, autotune::meterAngle (v));
        g.drawText ((v > 0 ? "+" : "") + juce::String (v), juce::Rectangle<float> (at.x - 20.0f, at.y - 7.0f, 40.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    // Without a live reading the cents are just their defaults. A needle at 0 would then look like
    // a perfectly tuned note, so none is drawn.
    if (reading.live)
    {
        g.setColour (juce::Colours::white);
        g.drawLine ({ centre, onMeter (centre, 81.0f, autotune::meterAngle (reading.tunedCents)) }, 2.0f);
    }

    g.setColour (theme.text);
    g.setFont (sv::ui::font (34.0f, sv::ui::medium, -0.02f));
    // The double remainder keeps the index within 0 to 11 for a negative note too; note 69 gives
    // 9, "A". The fallback text is not ASCII, so it goes through CharPointer_UTF8.
    g.drawText (reading.live ? autotune::noteNames()[((reading.target % 12) + 12) % 12]
                             : juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")),
                juce::Rectangle<float> (centre.x - 115.0f, centre.y - 10.0f, 230.0f, 40.0f), juce::Justification::centred, false);

    juce::String said;
    // Only the plus is added by hand, as a negative number brings its own sign: 12.4 reads "+12"
    // and -12.4 reads "-12".
    if (reading.live)
        said << "sung " << (reading.sungCents >= 0.0 ? "+" : "") << juce::roundToInt (reading.sungCents) << " cents";
    else
        said = playing ? "listening" : "press play";
    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (10.0f, false, 0.08f));
    g.drawText (said, juce::Rectangle<float> (centre.x - 115.0f, centre.y + 34.0f, 230.0f, 16.0f), juce::Justification::centred, false);
}

// Draws the note rows first, then both pitch lines and the playhead over them. Rows and lines
// share pitchLo and rh, so a sung note lies on the row of its name only while both use the same
// pair.
void TunePanel::paintGraph (juce::Graphics& g, const sv::ui::Theme& theme, double seconds, bool playing) const
{
    const auto graph = card().graph();
    const auto gf = graph.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
    g.fillRoundedRectangle (gf, 12.0f);

    const autotune::NoteWindow window{ pitchLo, pitchHi };
    const float rh = autotune::rowHeight (graph.getHeight(), window);
    const float px = gf.getX() + 34.0f, pw = gf.getWidth() - 34.0f;
    const bool labelled = autotune::rowsLabelled (rh);
    for (int p = pitchLo; p <= pitchHi; ++p)
    {
        // Rows stack upwards from the lowest note. With a window of 52 to 72 in a graph 210 px
        // high a row is 10 px, so note 52 starts 10 px above the bottom and note 72 starts at the
        // top edge.
        const float y = gf.getBottom() - (float) (p - pitchLo + 1) * rh;
        // Only notes the tuning may land on get a light row and a bold label; those outside the
        // key or taken out stay dark.
        const bool open = autotune::tunable (((p % 12) + 12) % 12, tune.key, tune.scale, tune.mask);
        if (open)
        {
            g.setColour (white (0x0b));
            g.fillRect (px, y, pw, rh);
        }
        if (labelled)
        {
            g.setFont (sv::ui::mono (8.5f, open, 0.04f));
            g.setColour (open ? theme.text.withAlpha ((juce::uint8) 0xb2) : theme.textDim.withAlpha ((juce::uint8) 0x66));
            g.drawText (autotune::noteLabel (p), juce::Rectangle<float> (gf.getX() + 4.0f, y, 30.0f, rh), juce::Justification::centredLeft,
                        false);
        }
    }

    // With no frames there is nothing to index or place in time, so the message takes the place of
    // both lines and the playhead.
    if (sung.empty())
    {
        g.setColour (theme.textDim);
        g.setFont (sv::ui::font (14.0f, sv::ui::medium, 0.0f));
        g.drawText ("listening to your vocal...", graph, juce::Justification::centred, false);
    }
    else
    {
        juce::Graphics::ScopedSaveState clipped (g);
        // The window leaves out the rarest high and low notes, and lines through them would
        // otherwise run out of the graph.
        g.reduceClipRegion (graph);
        const auto w = autotune::graphWindow (seconds, (int) sung.size());
        // Maps a frame's time to the plot. With the window starting at 7.2 s, frame 2000 is at 10
        // s, which is 2.8 / 8 or 35 % of the width.
        const auto xAt = [&] (int k)
        { return px + (float) (((double) k * autotune::frameSeconds - w.start) / autotune::graphSeconds) * pw; };
        // The half row puts a whole note in the middle of its row rather than on its lower edge.
        const auto yAt = [&] (double p) { return gf.getBottom() - (float) (p - pitchLo + 0.5) * rh; };
        juce::Path asSung, tuned;
        bool open = false;
        for (int k = w.first; k < w.end; ++k)
        {
            const double p = sung[(size_t) k];
            if (p <= 0.0)
            {
                open = false; // an unvoiced frame breaks both lines
                continue;
            }
            // The correction is in semitones, added to the sung pitch. Frames it does not reach
            // count as 0, so the blue line lies on the grey one there.
            const double shifted = p + ((size_t) k < correction.size() ? (double) correction[(size_t) k] : 0.0);
            const float x = xAt (k);
            // Both paths start and break at the same frames; the first voiced frame after a gap
            // starts a new piece, so no stroke bridges the silence.
            if (!open)
            {
                asSung.startNewSubPath (x, yAt (p));
                tuned.startNewSubPath (x, yAt (shifted));
                open = true;
            }
            else
            {
                asSung.lineTo (x, yAt (p));
                tuned.lineTo (x, yAt (shifted));
            }
        }
        g.setColour (white (0x59));
        g.strokePath (asSung, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (tuneBlue);
        g.strokePath (tuned, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (playing && graph.getHeight() > 0)
        {
            g.setColour (white (0x80));
            // The playhead moves across the first 2.8 s of the song; after that the window scrolls
            // with it and it stands still at 35 % of the plot.
            g.fillRect ((int) (px + (float) ((seconds - w.start) / autotune::graphSeconds) * pw), graph.getY(), 1, graph.getHeight());
        }
    }

    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.1f));
    g.drawText ("GREY: AS YOU SANG IT   |   BLUE: TUNED", graph.getRight() - 300, graph.getY() + 6, 290, 12,
                juce::Justification::centredRight, false);
}

// Lays the twelve keys side by side at equal widths, black ones included, in the same keyWidth
// steps that stripKeyAt divides by. Changing one without the other would make clicks land on a
// neighbouring note.
void TunePanel::paintKeys (juce::Graphics& g, const sv::ui::Theme& theme) const
{
    const auto c = card();
    const auto strip = c.strip();
    const int kw = c.keyWidth();
    // 86 px is the strip's height, split into 47.3 px for the note name and 38.7 px for the ON or
    // OFF field.
    const float top = (float) strip.getY(), upper = 0.55f * 86.0f, lower = 0.45f * 86.0f;
    for (int k = 0; k < 12; ++k)
    {
        const float x = (float) (strip.getX() + k * kw), w = (float) (kw - 4);
        // A set bit in the mask means taken out. It is shown only for notes of the key, so a bit
        // left over for another note has no visible effect.
        const bool black = blackKey (k), member = autotune::inKey (k, tune.key, tune.scale), out = (tune.mask & (1 << k)) != 0;
        g.setColour (juce::Colour (black ? 0xff1c1c22 : 0xffe9e9ee));
        g.fillRoundedRectangle (x, top, w, 86.0f, 6.0f);
        if (member)
        {
            // Being taken out decides the colour first; the key's own black or white only picks
            // the strength of the blue.
            g.setColour (juce::Colour (out ? 0x80ff5a6e : black ? 0xcc7aa7ff : 0x8c7aa7ff));
            g.fillRoundedRectangle (x + 4.0f, top + upper + 4.0f, std::max ((float) kw - 12.0f, 0.0f), std::max (lower - 8.0f, 0.0f), 4.0f);
        }
        g.setFont (sv::ui::font (14.0f, sv::ui::medium, 0.0f));
        g.setColour (black ? white (member ? 0xf2 : 0x66) : juce::Colours::black.withAlpha ((juce::uint8) (member ? 0xe6 : 0x59)));
        g.drawText (autotune::noteNames()[k], juce::Rectangle<float> (x, top, w, upper), juce::Justification::centred, false);
        if (member)
        {
            g.setFont (sv::ui::mono (8.5f, true, 0.06f));
            g.setColour (juce::Colours::white);
            g.drawText (out ? "OFF" : "ON", juce::Rectangle<float> (x, top + upper, w, lower), juce::Justification::centred, false);
        }
    }
    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.1f));
    g.drawText ("CLICK A NOTE OF THE KEY TO TAKE IT OUT (NOTHING IS TUNED TO IT), AGAIN TO PUT IT BACK", strip.getX(),
                strip.getBottom() + 6, c.width - 56, 12, juce::Justification::centredLeft, false);
}
