/*
 * Lays out, paints and answers the mouse for a scrolling list of sample packs with tabs, a search
 * box and on/off switches. What shows follows from rows, tab, firstRow and the search text;
 * painting, clicks and the wheel work out geometry and shown rows afresh from these, so a click is
 * judged by the same numbers the painting used. A flip is written into rows first, then sent
 * through context.switchPacks, whose answer comes back through setRows. The decisions themselves
 * are left to the functions in sv::ui::sources.
 */
#include "ui/pages/write/SourcesPanel.h"

using namespace sv::ui::sources;

namespace
{
// Shared by tabs(), which measures the names, and paint, which draws them; with two different
// fonts the text would no longer fit its rectangle.
juce::Font tabFont()
{
    return sv::ui::mono (10.5f, false, 0.14f);
}

// The cast picks the overload of withAlpha that takes 0 to 255, so 0x59 is 89 of 255, about 35 %
// opaque; the float overload takes 0 to 1.
juce::Colour alpha (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}
} // namespace

// The theme is held as a reference to the owner's pointer, so a theme change shows at the next
// paint without telling the panel. Both the context and that pointer must outlive the panel.
SourcesPanel::SourcesPanel (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t)
{
    searchBox.setTextToShowWhenEmpty ("Search packs, artists or samples", alpha (juce::Colours::white, 0x59));
    searchBox.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    searchBox.setIndents (14, 0);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setColour (juce::TextEditor::backgroundColourId, alpha (juce::Colours::black, 0x59));
    searchBox.setColour (juce::TextEditor::outlineColourId, alpha (juce::Colours::white, 0x1f));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    // A new search can leave fewer rows than the old scroll position, so the list goes back to its
    // top.
    searchBox.onTextChange = [this]
    {
        firstRow = 0;
        repaint();
    };
    // The reset and repaint are repeated here so that they don't depend on clear() raising
    // onTextChange.
    searchBox.onEscapeKey = [this]
    {
        searchBox.clear(); // without an undo step: the search starts afresh
        firstRow = 0;
        repaint();
    };
    addAndMakeVisible (searchBox);
}

Geometry SourcesPanel::geometry() const
{
    return sv::ui::sources::geometry (getWidth(), getHeight());
}

std::array<juce::Rectangle<float>, tabCount> SourcesPanel::tabs() const
{
    std::array<float, tabCount> widths{};
    const auto f = tabFont();
    for (int i = 0; i < tabCount; ++i)
        widths[(size_t) i] = f.getStringWidthFloat (tabNames[i]);
    return tabRects (geometry(), widths);
}

// The flag is needed besides the address and size checks in shownRows: a new vector can land at
// the old address with the same number of rows and yet hold other names.
void SourcesPanel::setRows (std::vector<sv::song::library::PackRow> fresh)
{
    rows = std::move (fresh);
    indexStale = true;
}

// Gives positions in rows, good until rows is replaced. It also brings index up to date, so it
// must run before index is used for anything else, as paint does with matchedName.
std::vector<int> SourcesPanel::shownRows()
{
    // rows is public, so the address and size also catch a replacement that went round setRows.
    // Flipping on in place needs no new index, because the index holds names and no switch states.
    if (indexStale || indexedData != rows.data() || indexedSize != rows.size())
    {
        index = sv::ui::sources::searchIndex (rows);
        indexedData = rows.data();
        indexedSize = rows.size();
        indexStale = false;
    }
    return sv::ui::sources::shownRows (rows, index, tab, searchBox.getText());
}

// Searches the rows themselves and returns copies, so it can be const and leaves the index alone.
std::vector<sv::song::library::PackRow> SourcesPanel::shown() const
{
    return sv::ui::sources::shown (rows, tab, searchBox.getText());
}

juce::String SourcesPanel::matchIn (const sv::song::library::PackRow& row) const
{
    return sv::ui::sources::matchIn (row, searchBox.getText());
}

void SourcesPanel::resized()
{
    searchBox.setBounds (geometry().search());
    calls.add ("resized", (int) rows.size(), firstRow);
}

void SourcesPanel::switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on)
{
    // Numbers the requests so that late answers can be told apart. After two quick flips
    // switchesAsked is 2: the answer to request 1 is dropped and the answer to request 2 fills
    // rows. The SafePointer covers a panel deleted before its answer comes.
    const int request = ++switchesAsked;
    juce::Component::SafePointer<SourcesPanel> self (this);
    context.switchPacks (std::move (packs), on,
                         [self, request] (std::vector<sv::song::library::PackRow> fresh)
                         {
                             // An older switch's rows would undo a newer flip on screen.
                             if (self == nullptr || self->switchesAsked != request)
                                 return;
                             self->setRows (std::move (fresh));
                             self->repaint();
                         });
}

void SourcesPanel::mouseUp (const juce::MouseEvent& e)
{
    // The click's index counts shown rows, not rows: with list { 4, 9, 12 } a hit on index 1 means
    // rows[9].
    const auto list = shownRows();
    const auto hit = click (geometry(), tabs(), e.position, (int) list.size(), firstRow);
    switch (hit.what)
    {
        case Click::hide:
            setVisible (false);
            return;
        case Click::chooseTab:
            tab = hit.index;
            firstRow = 0;
            repaint();
            return;
        case Click::allOff:
        case Click::allOn:
        {
            // Works on the shown rows alone, so the current tab and search limit what ALL ON and
            // ALL OFF change.
            const bool on = hit.what == Click::allOn;
            std::vector<std::pair<int, juce::String>> packs;
            for (const int i : list)
                packs.emplace_back (rows[(size_t) i].kind, rows[(size_t) i].pack);
            // Shown at once; the worker's rows confirm it.
            for (auto& row : rows)
                for (const auto& p : packs)
                    if (row.kind == p.first && row.pack == p.second)
                        row.on = on;
            switchPacks (std::move (packs), on);
            repaint();
            return;
        }
        case Click::flipRow:
        {
            // A copy, taken before the loop below changes the row. A pack is known by kind and
            // name together, so two sources may have packs of the same name, and rows that share
            // both flip together.
            const auto picked = rows[(size_t) list[(size_t) hit.index]];
            const bool on = !picked.on;
            for (auto& row : rows)
                if (row.kind == picked.kind && row.pack == picked.pack)
                    row.on = on;
            switchPacks ({ { picked.kind, picked.pack } }, on);
            repaint (geometry().list());
            return;
        }
        case Click::nothing:
            return;
    }
}

void SourcesPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto g = geometry();
    const auto s = sv::ui::sources::wheel (firstRow, wheelCarry, wheel.deltaY, wheel.isSmooth, (int) shownRows().size(), g.fit);
    // Stored before the early return, or small trackpad movements would be lost: two smooth deltas
    // of -0.1 give 0.6 and then 1.2, which moves one row and leaves 0.2.
    wheelCarry = s.carry;
    if (!s.moved)
        return;
    firstRow = s.firstRow;
    repaint (g.list()); // only the list moved: the dimmed editor and the box's head stay as they are
}

// The offsets from x0 and y0 for the close mark, the buttons and the rows are written again as
// numbers in click(); a change to one place needs the same change in the other.
void SourcesPanel::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto geo = geometry();
    const float x0 = (float) geo.x0, y0 = (float) geo.y0, h = (float) geo.h;

    g.fillAll (alpha (juce::Colours::black, 0x99));
    g.setColour (t.panel);
    g.fillRoundedRectangle (x0, y0, 720.0f, h, 14.0f);
    g.setColour (t.line);
    // The half-pixel inset lets the one-pixel line cover whole pixels instead of blurring over
    // two.
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 719.0f, h - 1.0f, 14.0f, 1.0f);

    g.setColour (t.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, 0.0f));
    g.drawText ("Sample sources", juce::Rectangle<float> (x0 + 28, y0 + 22, 664, 30), juce::Justification::centredLeft, false);
    g.setFont (sv::ui::font (20.0f, sv::ui::light, 0.0f));
    g.drawText ("x", juce::Rectangle<float> (x0 + 662, y0 + 22, 30, 30), juce::Justification::centred, false);
    g.setColour (t.textDim);
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.drawText ("Songs only use the packs switched on. WAVS packs start off: switch on the ones marked RF (royalty-free) in WAVS.",
                juce::Rectangle<float> (x0 + 28, y0 + 52, 664, 34), juce::Justification::centredLeft, true);

    const auto f = tabFont();
    g.setFont (f);
    const auto tabAreas = tabs();
    for (int i = 0; i < tabCount; ++i)
    {
        const bool chosen = i == tab;
        g.setColour (chosen ? juce::Colour (0xffe9e9ec) : t.raised);
        g.fillRoundedRectangle (tabAreas[(size_t) i], 6.0f);
        g.setColour (chosen ? juce::Colour (0xff141416) : alpha (t.text, 0xcc));
        g.drawText (tabNames[i], tabAreas[(size_t) i], juce::Justification::centred, false);
    }
    // These areas, 510 to 596 and 606 to 692 from x0, are the ones click() tests for allOn and
    // allOff.
    for (auto [label, x] : { std::pair{ "ALL ON", 510.0f }, { "ALL OFF", 606.0f } })
    {
        const juce::Rectangle<float> r (x0 + x, y0 + 156, 86, 30);
        g.setColour (t.raised);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (alpha (t.text, 0xcc));
        g.drawText (label, r, juce::Justification::centred, false);
    }

    // The clip lasts to the end of the method, so anything to be drawn outside the list has to
    // come before it.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (geo.list());
    const auto list = shownRows();
    if (list.empty())
    {
        g.setColour (t.textDim);
        g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
        g.drawText (emptyText (tab, searchBox.getText()), juce::Rectangle<float> (x0 + 28, y0 + 204 - (float) firstRow * 34, 664, 60),
                    juce::Justification::centredLeft, true);
        return;
    }

    const auto labelFont = sv::ui::mono (9.5f, false, 0.12f);
    const auto nameFont = sv::ui::font (13.5f, sv::ui::medium, 0.0f);
    const auto sampleFont = sv::ui::font (12.5f, sv::ui::light, 0.0f);
    const auto countFont = sv::ui::mono (10.0f, false, 0.08f);
    static const char* const labels[] = { "SPLICE", "WAVS", "FOLDER" };
    const float x = x0 + 28;
    const float nameArea = 428.0f; // the row's 664 less 86 before the name and 150 after it
    // Only the rows in view are drawn: a library of thousands of packs costs a page a paint.
    const int first = std::max (0, firstRow - 1);
    // Starts one row above firstRow because that row spans y0 + 170 to y0 + 202 while the list
    // begins at y0 + 200, so its last two pixels still show.
    for (int k = first; k < (int) list.size(); ++k)
    {
        const float y = (float) geo.rowTop (k, firstRow);
        if (y + (float) rowHeight < (float) geo.list().getY())
            continue;
        // Tops grow with k, so once one lies below the box no later row can be in view.
        if (y > y0 + h)
            break;
        const int rowIndex = list[(size_t) k];
        const auto& row = rows[(size_t) rowIndex];
        // Striped by shown position, so the bands alternate under any tab or search and move with
        // their rows.
        if (k % 2 == 0)
        {
            g.setColour (alpha (t.inset, 0x99));
            g.fillRoundedRectangle (x, y, 664, 32, 6.0f);
        }
        g.setColour (t.textDim);
        g.setFont (labelFont);
        // The clamp keeps the array access in range for a kind outside 0 to 2, which gets the
        // nearest label.
        g.drawText (labels[std::clamp (row.kind, 0, 2)], juce::Rectangle<float> (x + 12, y, 70, 32), juce::Justification::centredLeft,
                    false);

        g.setColour (row.on ? t.text : t.textDim);
        g.setFont (nameFont);
        const int matched = sv::ui::sources::matchedName (index, rowIndex, searchBox.getText());
        const auto sample = matched >= 0 ? row.names[matched] : juce::String();
        if (sample.isNotEmpty())
        {
            // The pack name takes its own width plus 12, but at most half the area, so a long one
            // leaves the sample 214 pixels. A name 90 wide takes 102 and leaves 326.
            const float n = std::min (nameFont.getStringWidthFloat (row.pack) + 12.0f, nameArea / 2.0f);
            g.drawText (row.pack, juce::Rectangle<float> (x + 86, y, n, 32), juce::Justification::centredLeft, true);
            g.setColour (t.accentLight);
            g.setFont (sampleFont);
            g.drawText (sample, juce::Rectangle<float> (x + 86 + n, y, nameArea - n, 32), juce::Justification::centredLeft, true);
        }
        else
        {
            g.drawText (row.pack, juce::Rectangle<float> (x + 86, y, nameArea, 32), juce::Justification::centredLeft, true);
        }

        g.setColour (t.textDim);
        g.setFont (countFont);
        g.drawText (juce::String (row.count) + " SOUNDS", juce::Rectangle<float> (x + 514, y, 94, 32), juce::Justification::centredRight,
                    false);

        g.setColour (row.on ? t.accent : juce::Colour (0xff3a3a40));
        g.fillRoundedRectangle (x + 620, y + 7.5f, 30, 17, 8.5f);
        g.setColour (juce::Colours::white);
        // The 13-pixel knob keeps 2 pixels from the track's edge at either end: 622 against 620
        // when off, 648 against 650 when on.
        g.fillEllipse (row.on ? x + 635 : x + 622, y + 9.5f, 13, 13);
    }
}
