/*
 * Dims the whole component and draws a centred card with a heading, instructions for the DAW and a
 * two-column list of sections. cardFor and cellFor hold the geometry as pure functions; paint and
 * mouseUp both call cardFor with the current size, so the cross that is drawn and the area that
 * reacts stay together without a stored layout. Closing goes through onClose, from the mouse or
 * from Escape; the panel doesn't hide or remove itself.
 */
#include "ui/pages/export/SectionsPanel.h"

#include "ui/pages/common/CallLog.h"
#include "ui/pages/export/OverlayCard.h"

#include <algorithm>

namespace
{
constexpr int rowStep = 40;
constexpr float cellHeight = 34.0f;

juce::Colour withByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

juce::String explanationFor (const juce::String& daw)
{
    // Compared as exact text: a name spelt any other way gets the general sentence, which begins
    // with that name.
    if (daw == "FL Studio")
        return "Easiest: start your FL project from them. Save what you have open, then drag LOCATORS onto FL: a new project opens "
               "with your tempo and every section as a marker. Then drag in DRAG STEMS (or DRAG MIDI). Or by hand: in the Playlist, "
               "click the bar on the timeline, press Alt+T and type the name.";
    return daw + " can't import markers from a file, so here's where each section starts. Right-click the timeline at that bar and add a "
                 "cue marker, then name it.";
}
} // namespace

SectionsPanel::SectionsPanel (std::vector<std::pair<juce::String, int>> s, juce::String daw, std::function<void()> close)
    : sections (std::move (s)), dawName (std::move (daw)), onClose (std::move (close))
{
    // Without this flag the panel could not hold the keyboard focus that brings Escape to
    // keyPressed; setting it doesn't take the focus by itself.
    setWantsKeyboardFocus (true);
}

SectionsPanel::Card SectionsPanel::cardFor (int width, int height, int count)
{
    Card c;
    // Rounds up, so an odd count has its extra section on the left: 5 sections make 3 rows.
    c.rows = (count + 1) / 2;
    const int cw = std::min (width, 600) - 40;
    // 3 rows want 3 * 40 + 250 = 370 pixels; a panel 350 high caps the card at 310, and paint then
    // squeezes its text blocks.
    const int ch = std::min (c.rows * rowStep + 250, height - 40);
    c.card = { width / 2 - cw / 2, height / 2 - ch / 2, cw, ch };
    // Centred 35 from the right edge and 33 from the top, the point where paint's two strokes
    // cross; move both together.
    c.closeBox = { c.card.getRight() - 50, c.card.getY() + 18, 30, 30 };
    return c;
}

juce::Rectangle<float> SectionsPanel::cellFor (int index, int rows, float left, float top, float width)
{
    // Half the width less 8 leaves a gap of 16: a width of 492 gives columns of 238, the second
    // starting at 254. The left column fills first, so with 3 rows index 3 tops the right one.
    const float columnWidth = width * 0.5f - 8.0f;
    const int column = index < rows ? 0 : 1;
    const int row = index < rows ? index : index - rows;
    return { left + (float) column * (columnWidth + 16.0f), top + (float) (row * rowStep), columnWidth, cellHeight };
}

void SectionsPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto c = cardFor (getWidth(), getHeight(), (int) sections.size());
    const auto at = e.getPosition();
    if (c.card.contains (at) && !c.closeBox.contains (at))
        return;
    if (onClose)
        onClose();
}

bool SectionsPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier held is left unhandled, so it can go on to a parent component.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

void SectionsPanel::paint (juce::Graphics& g)
{
    const auto& t = sv::ui::themeOf (*this);
    const auto c = cardFor (getWidth(), getHeight(), (int) sections.size());
    const auto card = c.card.toFloat();
    const float cx = card.getX(), cy = card.getY(), cw = card.getWidth(), ch = card.getHeight();

    g.fillAll (withByte (juce::Colours::black, 0xa8));
    sv::ui::paintOverlayCard (g, card, t.inset, t.accent);
    g.setColour (withByte (juce::Colours::white, 0x1a));
    g.drawRoundedRectangle (cx + 0.5f, cy + 0.5f, std::max (cw - 1.0f, 0.0f), std::max (ch - 1.0f, 0.0f), 20.0f, 1.0f);

    g.setColour (withByte (juce::Colours::white, 0x80));
    g.drawLine (cx + cw - 41.0f, cy + 27.0f, cx + cw - 29.0f, cy + 39.0f, 1.6f);
    g.drawLine (cx + cw - 29.0f, cy + 27.0f, cx + cw - 41.0f, cy + 39.0f, 1.6f);

    // Each block takes its height from what is still free, so a short window squeezes, never overlaps.
    const float lx = cx + 34.0f, lw = std::max (cw - 68.0f, 0.0f);
    float y = cy + 30.0f, free = std::max (ch - 60.0f, 0.0f);
    // Moves y down and uses up free, so the calls must stay in drawing order. With 10 left, asking
    // for 14 returns a box 10 high, and later ones get 0.
    const auto take = [&] (float nominal)
    {
        const float h = std::min (free, nominal);
        const juce::Rectangle<float> box (lx, y, lw, h);
        y += h;
        free -= h;
        return box;
    };
    const auto left = juce::Justification::centredLeft;

    g.setColour (t.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.18f));
    g.drawText ("YOUR SONG'S SECTIONS", take (14.0f), left, false);
    take (12.0f);

    g.setColour (t.text);
    g.setFont (sv::ui::font (24.0f, sv::ui::medium, -0.02f));
    g.drawText ("Add them as markers in " + dawName, take (32.0f), left, false);
    take (6.0f);

    juce::AttributedString text;
    text.append (explanationFor (dawName), sv::ui::font (13.0f, sv::ui::light, 0.0f), withByte (t.text, 0xbf));
    text.setLineSpacing (3.0f);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::topLeft);
    juce::TextLayout layout;
    // Laid out at lw first, because the wrapped height decides how much to take.
    layout.createLayout (text, lw);
    layout.draw (g, take (layout.getHeight()));
    take (18.0f);

    const float ly = y;
    for (int i = 0; i < (int) sections.size(); ++i)
    {
        const auto cell = cellFor (i, c.rows, lx, ly, lw);
        g.setColour (withByte (juce::Colours::white, 0x0b));
        g.fillRoundedRectangle (cell, 10.0f);
        const juce::Rectangle<float> box (cell.getX() + 14.0f, cell.getY(), std::max (cell.getWidth() - 28.0f, 0.0f), cellHeight);
        g.setColour (t.text);
        g.setFont (sv::ui::font (14.5f, sv::ui::medium, 0.0f));
        g.drawText (sections[(size_t) i].first, box, left, true);
        g.setColour (t.accentLight);
        g.setFont (sv::ui::mono (11.0f, true, 0.12f));
        g.drawText ("BAR " + juce::String (sections[(size_t) i].second), box, juce::Justification::centredRight, false);
    }
}
