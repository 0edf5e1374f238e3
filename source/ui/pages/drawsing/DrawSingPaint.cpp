// Draw & sing's painting, in its order: the two panels and their captions, the toolbar's range and
// the hint, the roll with its rows, keys and grid, the darkening after the section, then inside the
// grid the notes, the handles, their label and the playhead; over it the ruler with the marker, the
// message line and the rubber band. The frame comes from DrawSingCanvas.

#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <cmath>

namespace
{
namespace ds = sv::ui::drawsing;

constexpr const char* hintText = "Click: a note. Drag: move it, its end: longer. Shift-drag: pick several (cmd+A: all). Option-drag: copy. "
                                 "Right-click: duplicate. Delete: gone.";
const juce::Colour rollColour{ 0xff0b0b0e };
const juce::Colour blackKeyColour{ 0xff1a1a1f }, whiteKeyColour{ 0xff2a2a31 };
const juce::Colour handleFill{ 0xd91a1830 };
const juce::Colour labelFill{ 0xf0222028 };
const juce::Colour markerLine{ 0x8c3fd2e8 }, markerHead{ 0xff3fd2e8 };
const juce::Colour warningText{ 0xffff8f8f };
#if JUCE_WINDOWS
// A constant rather than an #if at the place of use, so messageText gets the platform as an
// ordinary argument.
constexpr bool windowsBuild = true;
#else
constexpr bool windowsBuild = false;
#endif

// White at an alpha of 0..1, rounded to eight bits: 0.035 gives 8.925, so 9. A value outside that
// range would wrap in the cast.
juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f));
}

/** A panel: the theme's fill, a soft light from the top and its outline. */
void paintPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> outline, const sv::ui::Theme& theme)
{
    g.setColour (theme.panel);
    g.fillRoundedRectangle (area, 14.0f);
    {
        // The light is gone by y 120: filling below it would only blend in nothing.
        juce::Graphics::ScopedSaveState top (g);
        g.reduceClipRegion (area.withHeight (std::min (area.getHeight(), 120.0f)).getSmallestIntegerContainer());
        // The gradient runs from y 0 to 120 in the page's coordinates, not the panel's, which fits
        // because both panels start at the top.
        g.setGradientFill (juce::ColourGradient (white (0.035f), 0.0f, 0.0f, juce::Colours::white.withAlpha (0.0f), 0.0f, 120.0f, false));
        g.fillRoundedRectangle (area, 14.0f);
    }
    // Drawn once the saved state is back; under the clip above, the outline would end at y 120.
    g.setColour (theme.line);
    g.drawRoundedRectangle (outline, 14.0f, 1.0f);
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const sv::ui::Theme& theme)
{
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    g.setColour (theme.accentLight);
    g.drawText (text, area, juce::Justification::centredLeft, false);
}

/** A 1 px line down the roll at x. */
void rollLine (juce::Graphics& g, float x, const ds::Canvas& c)
{
    // x is cut to a whole pixel so that the line stays sharp. The colour is the caller's, set
    // before the call.
    if (c.rollHeight > 0.0f)
        g.fillRect (juce::Rectangle<float> ((float) (int) x, ds::rollTop, 1.0f, c.rollHeight));
}
} // namespace

void DrawSing::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto& s = context.status(); // the poll's copy, shared by every step
    // Worked out once and handed to the notes, handles and ruler, so these layers agree on where
    // beats and pitches lie.
    const auto c = canvas();
    const float w = (float) getWidth(), h = (float) getHeight();

    // On a page 1000 wide the left panel covers 0 to 660, then come a gap of 14 and the right
    // panel from 674. Each outline sits half a pixel inside its panel, so that its 1 px stroke
    // fills whole pixels. The max calls keep the sizes from going negative on a tiny page.
    paintPanel (g, { 0.0f, 0.0f, w - 340.0f, h }, { 0.5f, 0.5f, std::max (0.0f, w - 341.0f), std::max (0.0f, h - 1.0f) }, t);
    paintPanel (g, { w - 326.0f, 0.0f, 326.0f, h }, { w - 325.5f, 0.5f, 325.0f, std::max (0.0f, h - 1.0f) }, t);
    caption (g, "YOUR WORDS", { w - 306.0f, (float) wordsLabelY, 286.0f, 16.0f }, t);
    caption (g, "WHILE YOU DRAW", { w - 306.0f, (float) toolsLabelY, 286.0f, 16.0f }, t);

    g.setColour (white (0.03f));
    const float boxTop = (float) toolsLabelY + 18.0f;
    // The box behind the tools follows the layout: from 18 below their label to 10 below the sing
    // button.
    g.fillRoundedRectangle ({ w - 314.0f, boxTop, 302.0f, std::max (0.0f, (float) singButton.getBottom() + 10.0f - boxTop) }, 10.0f);

    const float toolbarHeight = std::min (28.0f, c.areaHeight);
    caption (g, ds::rangeCaption (viewStart, viewBeats),
             { 18.0f, 16.0f, std::max (0.0f, (float) straightenButton.getX() - 8.0f - 18.0f), toolbarHeight }, t);

    const float actionRow = std::min (32.0f, c.areaHeight);
    const float hintLeft = (float) redoButton.getRight() + 12.0f;
    g.setFont (sv::ui::font (11.0f, sv::ui::light, 0.0f));
    g.setColour (t.textDim);
    // The hint gets what is left between the redo and the play button and ends in an ellipsis
    // where that is too narrow.
    g.drawText (hintText,
                juce::Rectangle<float> (hintLeft, c.areaBottom - actionRow,
                                        std::max (0.0f, (float) playSectionButton.getX() - 10.0f - hintLeft), actionRow),
                juce::Justification::centredLeft, true);

    caption (g, "YOUR VOICE AND THE SECTION", { w - 306.0f, 18.0f, 286.0f, std::min (24.0f, std::max (0.0f, h - 36.0f)) }, t);

    g.setColour (rollColour);
    g.fillRoundedRectangle ({ 18.0f, ds::rollTop, c.areaWidth, c.rollHeight }, 8.0f);

    // Rows: the song's key as a band, the key column and the C labels.
    const auto& song = s.song;
    const auto octaveFont = sv::ui::mono (8.0f, false, 0.08f);
    // From the lowest row shown up to topPitch: canvasRows pitches, both ends included.
    for (int p = topPitch - (ds::canvasRows - 1); p <= topPitch; ++p)
    {
        const float y = c.rowTop (p);
        if (ds::inScale (p, song.key, song.minor))
        {
            g.setColour (white (0.035f));
            g.fillRect (juce::Rectangle<float> (ds::gridLeft, y, c.areaWidth - 44.0f, c.rowHeight));
        }
        g.setColour (ds::blackKey (p) ? blackKeyColour : whiteKeyColour);
        // One pixel less than the row, which leaves a dark gap between neighbouring keys.
        g.fillRect (juce::Rectangle<float> (18.0f, y, 40.0f, c.rowHeight - 1.0f));
        if (const auto label = ds::octaveLabel (p); label.isNotEmpty())
        {
            g.setFont (octaveFont);
            g.setColour (t.textDim);
            g.drawText (label, juce::Rectangle<float> (20.0f, y, 36.0f, c.rowHeight), juce::Justification::centredRight, false);
        }
    }

    const double step = ds::gridStep (viewBeats);
    const double first = std::floor (viewStart), end = viewStart + viewBeats + 0.001;
    // Lines start on the whole beat at or before the view and are counted, not summed up, so
    // rounding errors don't build up. With the view at 2.5, 8 beats wide, and a step of 0.25,
    // first is 2 and the last line falls on 10.5; the extra 0.001 keeps that one in despite
    // rounding.
    for (int i = 0; first + i * step <= end; ++i)
    {
        const double beat = first + i * step;
        const float x = c.beatX (beat);
        // No clip is set yet, so a line left of the grid would run over the keys. In the example
        // above that drops 2 and 2.25.
        if (x < ds::gridLeft)
            continue;
        g.setColour (white (ds::gridLineAlpha (beat)));
        rollLine (g, x, c);
    }

    const double sectionLength = ds::sectionBeats (s, sectionBox.getSelectedItemIndex());
    // When the section ends at or past the right edge, nothing is darkened.
    if (const float after = c.beatX (sectionLength); after < c.areaRight)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> (after, ds::rollTop, c.areaRight - after, c.rollHeight));
    }

    {
        juce::Graphics::ScopedSaveState inside (g);
        // Notes, handles and playhead may reach past the view; the clip keeps them off the key
        // column and the panel around the grid.
        g.reduceClipRegion (juce::roundToInt (ds::gridLeft), juce::roundToInt (ds::rollTop), juce::roundToInt (c.gridWidth),
                            juce::roundToInt (c.rollHeight));
        paintNotes (g, c);
        paintHandles (g, c);
        if (context.songRolling())
        {
            const double seconds = context.songPlayhead().position / ds::songRate;
            // From samples to seconds, then to beats from the section's start: at 120 bpm, 10 s
            // into the song with the section starting at 8 s, that is (10 - 8) * 120 / 60 = 4.
            const double beat = (seconds - ds::sectionStartSeconds (s, sectionBox.getSelectedItemIndex())) * song.bpm / 60.0;
            if (const float x = c.beatX (beat); x > ds::gridLeft && x < c.areaRight)
            {
                g.setColour (juce::Colours::white);
                rollLine (g, x, c);
            }
        }
    }

    // Comes after the clip has ended, because the ruler lies above the roll, and after the notes,
    // so the marker's line crosses over them.
    if (s.songOpen)
        paintRuler (g, c, s);

    const auto message = ds::messageText (status, autoAddStatus(), helperUp, context.appleSilicon(), windowsBuild);
    g.setFont (sv::ui::font (12.0f, sv::ui::light, 0.0f));
    g.setColour (ds::messageIsWarning (message) ? warningText : t.textDim);
    g.drawFittedText (message, statusArea, juce::Justification::topLeft, 4);

    if (bandActive)
    {
        // The rectangle sorts its two corners itself, so the band may be dragged in any direction.
        const auto band = juce::Rectangle<float> (bandFrom, bandTo);
        g.setColour (white (0.08f));
        g.fillRect (band);
        g.setColour (white (0.6f));
        g.drawRect (band, 1.0f);
    }
}

// Draws note by note in the vector's order, so where two overlap the later one lies on top. Within
// a note the fill comes first, then the sung shapes, the word, the vibrato wave and the slide.
void DrawSing::paintNotes (juce::Graphics& g, const ds::Canvas& c) const
{
    const auto wordFont = sv::ui::font (10.5f, sv::ui::medium, 0.0f);
    const auto& take = takeNotes();
    // U+203F is the undertie, a small bow set before the word of a held note.
    const auto heldMark = juce::String::charToString (0x203F) + " ";
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const auto r = noteRect (n);
        g.setColour (isPicked ((int) i) ? theme->accentLight : theme->accent);
        g.fillRoundedRectangle (r, 3.0f);

        // stillAsSung goes by the first take note with this id, and the loop stops at that same
        // one, so the shapes belong to the note that was compared. voiced is read without a test,
        // which relies on takeNotes giving notes only while voiced is set.
        if (ds::stillAsSung (n, take))
            for (const auto& sung : take)
                if (sung.id == n.id)
                {
                    const auto shapes = ds::sungShapes (c, r, n, sung, voiced->bpm, voiced->levelFrames, voiced->pitchFrames);
                    g.setColour (white (0.28f));
                    g.fillPath (shapes.outline);
                    g.setColour (white (0.85f));
                    g.strokePath (shapes.pitch, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                    break;
                }

        g.setFont (wordFont);
        g.setColour (juce::Colours::white);
        g.drawText (
            n.slur ? heldMark + n.word : n.word,
            juce::Rectangle<float> (r.getX() + 4.0f, r.getY(), std::max (0.0f, r.getWidth() - 8.0f), std::max (0.0f, c.rowHeight - 2.0f)),
            juce::Justification::centredLeft, true);

        if (n.v > 0.0f)
        {
            // The wave starts 30% into the note and stops 2 px before its end. On a note narrower
            // than about 2.9 px the loop never runs and nothing shows.
            const float from = r.getX() + 0.3f * r.getWidth(), to = r.getRight() - 2.0f;
            const float baseline = r.getBottom() - 2.5f;
            juce::Path wave;
            wave.startNewSubPath (from, baseline);
            for (float x = from; x <= to; x += 1.5f)
                wave.lineTo (x, baseline - std::sin ((x - r.getX()) * 0.6f) * 1.5f);
            g.setColour (juce::Colours::white);
            g.strokePath (wave, juce::PathStrokeType (1.0f));
        }

        // The slide comes from the note before it in the vector, so the line is right only while
        // the notes are in order of start. The first note has none to come from.
        if (n.sl && i > 0)
        {
            const auto before = noteRect (notes[i - 1]);
            g.setColour (white (0.6f));
            g.drawLine (before.getRight(), before.getCentreY(), r.getX() + 6.0f, r.getCentreY(), 1.2f);
        }
    }
}

void DrawSing::paintHandles (juce::Graphics& g, const ds::Canvas& c) const
{
    const auto squares = ds::handleSquares (c, notes, selected, takeNotes());
    // The first empty square ends the loop. notes[selected] is read only behind a filled square,
    // so handleSquares must return empty ones whenever selected is no note.
    for (int k = 0; k < ds::handleCount && !squares[(size_t) k].isEmpty(); ++k)
    {
        const auto& square = squares[(size_t) k];
        // The small margin keeps a float remainder close to 0 from showing as a set value.
        const bool set = std::abs (ds::handleValue (notes[(size_t) selected], k)) > 0.001f;
        // White for the handle under the mouse or being dragged wins over the accent of a set one;
        // the others are dim.
        const auto ring = k == dragHandle || k == hoverHandle ? juce::Colours::white : set ? theme->accentLight : white (0.55f);
        g.setColour (handleFill);
        g.fillEllipse (square);
        g.setColour (ring);
        g.drawEllipse (square.reduced (0.5f), 1.4f);
        if (set)
            g.fillEllipse (square.reduced (3.0f));
    }

    // The dragged handle goes before the hovered one, so the label stays with the value being
    // changed while the mouse passes over others. It is drawn after the loop to lie above all the
    // handles.
    const int shown = dragHandle >= 0 ? dragHandle : hoverHandle;
    if (shown < 0 || shown >= ds::handleCount || squares[(size_t) shown].isEmpty())
        return;
    const auto text = ds::handleLabel (notes[(size_t) selected], shown);
    const auto font = sv::ui::font (12.5f, sv::ui::medium, 0.0f);
    const auto box = ds::handleLabelBox (squares[(size_t) shown], shown, font.getStringWidthFloat (text), c.areaRight);
    g.setColour (labelFill);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (white (0.25f));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawText (text, box, juce::Justification::centred, false);
}

void DrawSing::paintRuler (juce::Graphics& g, const ds::Canvas& c, const sv::song::job::Status& s) const
{
    const float right = ds::gridLeft + c.areaWidth - 44.0f;
    g.setColour (white (0.04f));
    g.fillRoundedRectangle ({ ds::gridLeft, 50.0f, c.areaWidth - 44.0f, 18.0f }, 4.0f);

    const auto* section = ds::sectionAt (s, sectionBox.getSelectedItemIndex());
    // Without a section the bars count from the song's start.
    const int firstBar = section != nullptr ? section->startBar : 0;
    const auto numberFont = sv::ui::mono (9.0f, false, 0.08f);
    // k counts whole beats from the section's start: a view at 2.5, 8 beats wide, gives 3 to 10.
    for (int k = (int) std::ceil (viewStart); k <= (int) (viewStart + viewBeats); ++k)
    {
        const float x = c.beatX (k);
        if (x < ds::gridLeft || x > right)
            continue;
        const bool bar = k % 4 == 0;
        // Both ticks end at y 68; a bar's is 9 px tall, a beat's 5.
        const float top = bar ? 59.0f : 63.0f;
        g.setColour (white (bar ? 0.35f : 0.14f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, top, 1.0f, 68.0f - top));
        if (bar)
        {
            g.setFont (numberFont);
            g.setColour (theme->textDim);
            // startBar counts from 0 and the labels from 1. With a startBar of 8, beat 4 is
            // labelled 4 / 4 + 8 + 1 = 10.
            g.drawText (juce::String (k / 4 + firstBar + 1), juce::Rectangle<float> (x + 3.0f, 50.0f, 40.0f, 11.0f),
                        juce::Justification::centredLeft, false);
        }
    }

    // The pixel of slack at either side keeps a marker that sits right on an edge visible despite
    // rounding.
    if (const float x = c.beatX (markerBeat); x >= ds::gridLeft - 1.0f && x <= right + 1.0f)
    {
        g.setColour (markerLine);
        g.fillRect (juce::Rectangle<float> ((float) (int) x, 68.0f, 1.0f, ds::rollTop + c.rollHeight - 68.0f));
        juce::Path head;
        head.addTriangle (x - 6.0f, 54.0f, x + 6.0f, 54.0f, x, 67.0f);
        g.setColour (markerHead);
        g.fillPath (head);
    }
}
