// The vocal chain panel's painting: the editor dimmed behind the card, the header with the track's
// name and the chain's state, the module list with its switches, the selected module's detail panel
// with its knobs and the analysis text. The pictures go into the picture area, over the card.

#include "ui/pages/vocals/VocalPanel.h"

#include "ui/look/Theme.h"

namespace rules = sv::ui::vocalchain;

void VocalPanel::layoutDetail()
{
    const rules::Card card (getWidth(), getHeight());
    const int left = card.left + 304;
    const int rowTop = card.top + 384; // the picture's bottom edge
    int shown = 0;
    for (const auto& knob : knobs)
        shown += knob->module == selected ? 1 : 0;
    const int step = std::min ((card.cw - 392) / std::max (1, shown), 124);
    int i = 0;
    for (auto& knob : knobs)
    {
        const bool visible = knob->module == selected;
        knob->setVisible (visible);
        if (visible)
            knob->setBounds (left + i++ * step, rowTop + 14, std::max (0, step - 6), 112);
    }
    const bool delay = selected == 5;
    for (int n = 0; n < (int) noteButtons.size(); ++n)
    {
        noteButtons[(size_t) n].setBounds (left + 104 * n, rowTop + 136, 98, 30);
        noteButtons[(size_t) n].setVisible (delay);
    }
    pingPongButton.setBounds (left + 324, rowTop + 136, 110, 30);
    pingPongButton.setVisible (delay);
}

void VocalPanel::paint (juce::Graphics& g)
{
    // A paint while waiting looks at the job once more, so the result shows without waiting a tick.
    if (analysing && context.chainJobState().version != seenChainVersion)
        triggerAsyncUpdate();
    paintCard (g);
    needsRedraw = false;
    const rules::Card card (getWidth(), getHeight());
    paintVisual (g, card.picture().toFloat());
}

void VocalPanel::paintCard (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const rules::Card card (getWidth(), getHeight());
    const auto box = card.bounds().toFloat();
    const auto colourOf = [] (int module) { return juce::Colour (rules::modules[(size_t) module].colour); };

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 184));
    g.setColour (theme.inset.interpolatedWith (juce::Colour (0xff09090c), 0.7f));
    g.fillRoundedRectangle (box, 22.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.drawRoundedRectangle (box.reduced (0.5f), 22.0f, 1.0f);

    // The header: what this is, whose chain, and what the user hears.
    const int tw = std::max (0, card.cw - 96);
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.18f));
    g.drawText ("VOCAL CHAIN", card.left + 28, card.top + 24, tw, 14, juce::Justification::centredLeft);
    const auto& infos = context.status().trackInfos;
    auto name = track >= 0 && track < (int) infos.size() ? infos[(size_t) track].name : juce::String();
    if (name.isEmpty())
        name = "vocal";
    name = name.substring (0, 1).toUpperCase() + name.substring (1);
    g.setColour (theme.text);
    g.setFont (sv::ui::font (28.0f, sv::ui::medium, -0.02f));
    g.drawText (name, card.left + 28, card.top + 38, std::max (0, tw - 540), 40, juce::Justification::centredLeft, true);
    g.setFont (sv::ui::mono (10.0f, false, 0.12f));
    const juce::String dot = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  ";
    g.setColour (analysing ? theme.accentLight : theme.textDim);
    g.drawText (analysing  ? juce::String ("LISTENING TO YOUR VOCAL...")
                : chain.on ? "LIVE" + dot + "RECORDED IN WHEN YOU DRAG THE TRACK"
                           : "OFF" + dot + "THE VOCAL AS IT WAS",
                card.left + 28, card.top + 78, tw, 16, juce::Justification::centredLeft);

    // The close cross.
    const auto cross = closeBox.toFloat().reduced (9.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (closeHover ? 230 : 115)));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.6f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.6f);

    // The module list: a row per module with its switch, lit only while the chain is on.
    for (int i = 0; i < rules::numModules; ++i)
    {
        const auto row = card.moduleRow (i).toFloat();
        const auto c = colourOf (i);
        const bool lit = chain.on && chain.mods[(size_t) i];
        if (i == selected)
        {
            g.setColour (c.withAlpha ((juce::uint8) 41));
            g.fillRoundedRectangle (row, 12.0f);
            g.setColour (c.withAlpha ((juce::uint8) 128));
            g.drawRoundedRectangle (row.reduced (0.5f), 12.0f, 1.0f);
        }
        else if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 10));
            g.fillRoundedRectangle (row, 12.0f);
        }
        g.setFont (sv::ui::mono (10.0f, false, 0.1f));
        g.setColour (i == selected ? c : theme.textDim);
        g.drawText (juce::String (i + 1).paddedLeft ('0', 2), row.withWidth (42.0f), juce::Justification::centred);
        g.setFont (sv::ui::font (16.5f, sv::ui::medium, 0.0f));
        g.setColour (lit ? theme.text : theme.text.withAlpha ((juce::uint8) 97));
        g.drawText (rules::modules[(size_t) i].name, row.withX (row.getX() + 42.0f).withWidth (146.0f), juce::Justification::centredLeft);
        g.setColour (lit ? c.withAlpha ((juce::uint8) 230) : juce::Colours::white.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle ({ row.getX() + 194.0f, row.getY() + 14.0f, 34.0f, 18.0f }, 9.0f);
        g.setColour (lit ? juce::Colour (0xff0b0b0e) : juce::Colours::white.withAlpha ((juce::uint8) 115));
        g.fillEllipse (row.getX() + (lit ? 212.0f : 196.0f), row.getY() + 16.0f, 14.0f, 14.0f);
    }

    // The detail panel: the selected module's name and what it does.
    const auto detail = card.detail().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 56));
    g.fillRoundedRectangle (detail, 18.0f);
    const float tx = detail.getX() + 20.0f, ty = detail.getY() + 16.0f, tw2 = std::max (0.0f, detail.getWidth() - 40.0f);
    g.setColour (colourOf (selected));
    g.fillEllipse (tx, ty + 9.0f, 10.0f, 10.0f);
    g.setColour (theme.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, -0.01f));
    g.drawText (rules::modules[(size_t) selected].name, juce::Rectangle<float> (tx + 20.0f, ty, std::max (0.0f, tw2 - 20.0f), 28.0f),
                juce::Justification::centredLeft);
    const bool on = chain.on && chain.mods[(size_t) selected];
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.setColour (on ? theme.text.withAlpha ((juce::uint8) 153) : juce::Colour (0xfff2a33a));
    g.drawText (on ? juce::String (rules::modules[(size_t) selected].description)
                   : juce::String ("Off: flip its switch on the left (or turn any knob) to hear it."),
                juce::Rectangle<float> (tx, ty + 28.0f, tw2, 18.0f), juce::Justification::centredLeft, true);

    // The analysis box, under the knobs (and the delay's buttons).
    const int bx = card.top + (selected == 5 ? 554 : 518);
    const int bh = card.top + card.ch - 82 - bx;
    if (bh <= 40)
        return;
    const int ax = card.left + 284 + 36, aw = std::max (0, card.cw - 352 - 72);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
    g.fillRoundedRectangle (juce::Rectangle<int> (card.left + 304, bx, card.cw - 392, bh).toFloat(), 12.0f);
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    g.drawText ("ANALYSIS", ax, bx + 10, aw, 14, juce::Justification::centredLeft);
    g.setFont (sv::ui::font (12.5f, sv::ui::light, 0.0f));
    const int ly = bx + 28, lh = std::max (0, bh - 38);
    if (chain.analysis.isEmpty())
    {
        g.setColour (theme.text.withAlpha ((juce::uint8) 140));
        g.drawFittedText ("Press Analyze: it listens to this vocal, sets up every module for it and tells you what it found.", ax, ly, aw,
                          lh, juce::Justification::topLeft, 2, 0.0f);
        return;
    }
    const auto lines = juce::StringArray::fromLines (chain.analysis);
    for (int k = 0; k < lines.size() && ly + 18 * (k + 1) <= ly + lh + 2; ++k)
    {
        g.setColour (theme.accent);
        g.fillEllipse ((float) ax, (float) (ly + 18 * k) + 6.5f, 5.0f, 5.0f);
        g.setColour (theme.text.withAlpha ((juce::uint8) 217));
        g.drawText (lines[k], ax + 13, ly + 18 * k, std::max (0, aw - 23), 18, juce::Justification::centredLeft, true);
    }
}

void VocalPanel::paintVisual (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A plain frame until the module pictures are drawn here.
    g.setColour (juce::Colours::black.withAlpha (0.38f));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (area.translated (0.5f, 0.5f)
                                .withSizeKeepingCentre (std::max (0.0f, area.getWidth() - 1.0f), std::max (0.0f, area.getHeight() - 1.0f)),
                            12.0f, 1.0f);
}
