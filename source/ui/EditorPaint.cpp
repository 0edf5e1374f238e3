// The editor's own painting: background, header, chips and the page cards. It reads the poll's
// status copy (polled) and never takes one of its own.

#include "ui/EditorLayoutRules.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/widgets/Cards.h"

#include <algorithm>

namespace ly = sv::ui::layout;

namespace
{
using Theme = sv::ui::Theme;

using sv::ui::cards::card;
using sv::ui::cards::label;
using sv::ui::cards::title;

// A 1 px stroke is centred on its path, so the outline moves in by half a pixel to stay inside r
// on whole pixels: 100 wide at x 10 becomes 10.5 to 109.5, and the stroke covers 10 to 110.
// Rectangles under a pixel wide or high end at zero, not negative.
juce::Rectangle<float> halfPixelInset (const juce::Rectangle<float>& r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
}

// The vertical gradient from top at y 0 to bottom at y h. Each row is one colour, so runs of equal rows
// are filled solid: the framework's gradient fill works pixel by pixel and costs several milliseconds
// at large sizes. Each run also covers the next run's first row, which that run then paints over, so
// no seam shows when the window scales the editor to fractional pixels.
void paintBackground (juce::Graphics& g, juce::Colour top, juce::Colour bottom, int w, int h)
{
    // Only rows inside the clip are painted. A zero height gives an empty clip too, so the return
    // below also keeps colourAt from dividing by zero.
    const auto clip = g.getClipBounds().getIntersection ({ 0, 0, w, h });
    if (clip.isEmpty())
        return;
    // Sampled at the row's centre over the full height h, not the clip's, so a partial repaint
    // gets the same colours as a full one. With h 100, row 0 mixes at 0.005 and row 99 at 0.995.
    const auto colourAt = [&] (int y) { return top.interpolatedWith (bottom, ((float) y + 0.5f) / (float) h); };
    int start = clip.getY();
    auto colour = colourAt (start);
    // Runs one step past the last row: at y == clip.getBottom() no colour is sampled, and the run
    // still open is filled.
    for (int y = start + 1; y <= clip.getBottom(); ++y)
    {
        const bool last = y == clip.getBottom();
        const auto next = last ? colour : colourAt (y);
        if (!last && next == colour)
            continue;
        g.setColour (colour);
        // A run from row 0 that ends at y 3 fills 4 rows, the fourth being the overlap. The last
        // run gets no extra row, which would lie outside the clip.
        g.fillRect (clip.getX(), start, clip.getWidth(), y - start + (last ? 0 : 1));
        start = y;
        colour = next;
    }
}

// The glyph outlines of the name, leaning right, starting at x 32 and centred on y 34.
juce::Path makeWordmark()
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (sv::ui::font (26.0f, sv::ui::bold, -0.04f), "BRAKKENSOL", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto b = path.getBounds();
    const float x0 = b.getX(), y0 = b.getY();
    // The shear moves x by -0.18 for each unit of y. The offsets put the top left corner of the
    // bounds at x 32, and the lower edge lands further left, by 3.6 for a height of 20.
    path.applyTransform (juce::AffineTransform (1.0f, -0.18f, -x0 + 0.18f * y0 + 32.0f, 0.0f, 1.0f, -y0 + 34.0f - b.getHeight() / 2.0f));
    return path;
}
} // namespace

void SkyvendaleEditor::paint (juce::Graphics& g)
{
    const auto& theme = *lookAndFeel.theme;

    // 1.
    paintBackground (g, theme.backgroundTop, theme.backgroundBottom, getWidth(), getHeight());

    paintHeader (g, theme);
    paintChips (g, theme);
    if (page == sv::ui::Page::write || page == sv::ui::Page::studio)
        paintStudioPage (g, theme);
    if (page == sv::ui::Page::sound)
        soundPage.paintBehind (g);

    // 11.
    const auto dots = themeDots.getBounds();
    label (g, "colour", { dots.getX() - 58, dots.getY(), 52, dots.getHeight() }, theme, juce::Justification::centredRight);
}

void SkyvendaleEditor::paintHeader (juce::Graphics& g, const sv::ui::Theme& theme)
{
    // 2.
    g.setColour (theme.line.withAlpha (0.8f));
    g.drawLine (0.0f, 68.5f, (float) getWidth(), 68.5f, 1.0f);

    // 3. The path only depends on the font, so it is built once.
    if (wordmark.isEmpty())
        wordmark = makeWordmark();
    g.setColour (theme.text);
    // The path is already in editor coordinates, so it needs no transform here, and the badge
    // takes its place from the path's right edge.
    g.fillPath (wordmark);

    // 4.
    const juce::Rectangle<float> badge (wordmark.getBounds().getRight() + 10.0f, 27.0f, 40.0f, 16.0f);
    g.setColour (theme.accent.withAlpha (0.18f));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setFont (sv::ui::mono (9.0f, true, 0.12f));
    g.setColour (theme.accentLight);
    g.drawText ("BETA", badge, juce::Justification::centred, false);

    // 5.
    for (int i = 0; i < ly::tabCount; ++i)
    {
        const auto tab = ly::tabBounds (i);
        const bool current = ly::tabPage (i) == page;
        g.setFont (sv::ui::mono (12.0f, current, 0.14f));
        g.setColour (current ? theme.text : theme.textDim);
        g.drawText (ly::tabLabel (i), tab, juce::Justification::centred, false);
        // The underline fills rows 66 and 67, right above the header line, in the text colour set
        // for the current tab.
        if (current)
            g.fillRect (tab.getX(), 66, tab.getWidth(), 2);
    }
}

// Each chip cuts its width and then a gap of 8 off the right of area, so the order of calls is the
// order from the right: tempo, library, then undo in what is left.
void SkyvendaleEditor::paintChips (juce::Graphics& g, const sv::ui::Theme& theme)
{
    // 6. Laid from the right.
    juce::Rectangle<float> area ((float) getWidth() - 392.0f, 20.0f, 360.0f, 30.0f);
    const auto font = ly::chipFont();
    const auto chip = [&] (const ly::Chip& c)
    {
        const auto width = (float) ly::statusChipWidth (c.text, (int) area.getWidth());
        const auto r = area.removeFromRight (width);
        area.removeFromRight (std::min (area.getWidth(), 8.0f));
        g.setColour (theme.panel);
        g.fillRoundedRectangle (r, 15.0f);
        g.setColour (theme.line);
        g.drawRoundedRectangle (halfPixelInset (r), 15.0f, 1.0f);
        g.setColour (c.active ? theme.accent : theme.textDim.withAlpha (0.6f));
        // The dot spans 11 to 17 from the chip's left edge, which leaves 5 px before the text at
        // 22.
        g.fillEllipse (r.getX() + 11.0f, r.getY() + r.getHeight() / 2.0f - 3.0f, 6.0f, 6.0f);
        g.setFont (font);
        g.setColour (theme.text.withAlpha (0.85f));
        g.drawText (c.text, r.withTrimmedLeft (22.0f), juce::Justification::centredLeft, false);
    };
    chip (ly::tempoChip (processor.songTransport.hostTempo()));
    chip (ly::libraryChip (polled.scanning, polled.libraryCount));

    // Cleared before the early return, so no area remains from an undo chip that is no longer
    // drawn. The label is stored even then, because the poll compares it with the new status to
    // decide on a repaint.
    undoChip.area = {};
    undoChip.label = polled.undoLabel;
    const auto text = ly::undoChipText (polled.undoLabel, polled.songOpen);
    if (text.isEmpty())
        return;
    const auto r = area.removeFromRight ((float) ly::undoChipWidth (text, (int) area.getWidth()));
    // The mouse position is reported even when the pointer is outside the editor, hence the
    // isMouseOver check; true counts child components as well.
    const bool hover = isMouseOver (true) && r.contains (getMouseXYRelative().toFloat());
    g.setColour (theme.accent.withAlpha (hover ? 0.35f : 0.18f));
    g.fillRoundedRectangle (r, 15.0f);
    g.setColour (theme.accent);
    g.drawRoundedRectangle (halfPixelInset (r), 15.0f, 1.0f);
    g.setFont (font);
    g.setColour (theme.text);
    g.drawText (text, juce::Rectangle<float> (r.getX() + 12.0f, r.getY(), std::max (r.getWidth() - 24.0f, 0.0f), r.getHeight()),
                juce::Justification::centred, true);
    undoChip.area = r;
}

void SkyvendaleEditor::paintStudioPage (juce::Graphics& g, const sv::ui::Theme& theme)
{
    // 7.
    const auto& s = studioArea;
    card (g, s, theme);
    title (g, page == sv::ui::Page::write ? "Your song" : "Arrangement",
           { s.getX() + 20, s.getY(), std::max (s.getWidth() - 40, 0), page == sv::ui::Page::write ? 46 : 40 }, theme);
    // The write page needs only the card and its title; the rest belongs to the studio page.
    if (page != sv::ui::Page::studio)
        return;

    // 8.
    if (polled.songOpen)
    {
        // Centred under the card: 22 is half of the grip's width of 44.
        const juce::Rectangle<float> grip ((float) (s.getX() + s.getWidth() / 2 - 22), (float) s.getBottom() + 3.5f, 44.0f, 3.0f);
        g.setColour (theme.textDim.withAlpha (splitter.dragging ? 0.9f : 0.45f));
        g.fillRoundedRectangle (grip, 1.5f);

        // Drawn only while the AI layer button is hidden; the poll shows that button on this page
        // when a song is open.
        if (!studioHeader.aiLayerButton.isVisible())
        {
            g.setFont (sv::ui::mono (10.0f, true, 0.16f));
            g.setColour (theme.accentLight);
            g.drawText ("SECTIONS", s.getX() + 20, write.songView.getY() + 4, 120, 24, juce::Justification::centredLeft, false);
        }

        const auto& d = dock.dockArea;
        card (g, d, theme);
        g.setFont (sv::ui::mono (10.0f, false, 0.14f));
        g.setColour (theme.textDim);
        const auto caption = ly::dockCaption (splitter.dockHidden, dock.dockTab == sv::ui::DockTab::effects && dock.masterInDock,
                                              dock.trackEditor.track, (int) polled.trackInfos.size());
        // A folded dock centres the caption over its whole height. An open one keeps it to a 20 px
        // line at the top that ends 300 px before the right edge: a dock 1000 wide gives it 680,
        // from 20 to 700.
        const juce::Rectangle<int> where =
            splitter.dockHidden
                ? juce::Rectangle<int> (d.getX() + 20, d.getY(), std::max (d.getWidth() - 40, 0), std::max (d.getHeight(), 0))
                : juce::Rectangle<int> (d.getX() + 20, d.getY() + 10, std::max (d.getWidth() - 320, 0), 20);
        g.drawText (caption, where, juce::Justification::centredLeft, true);
    }

    // 9.
    if (!studio.isVisible())
    {
        // Depends on the studio component's visibility, not on polled.songOpen, and is painted
        // last, so it covers what step 8 may have drawn. It leaves 28 px at the sides and 32 px at
        // the bottom.
        const juce::Rectangle<int> empty (28, 84, std::max (getWidth() - 56, 0), std::max (getHeight() - 116, 0));
        card (g, empty, theme);
        g.setFont (sv::ui::font (16.0f, sv::ui::medium, 0.0f));
        g.setColour (theme.textDim);
        g.drawText ("Write a song first: every track shows up here to mix, swap and remix.", empty, juce::Justification::centred, false);
    }
}
