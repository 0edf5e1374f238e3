// The vocal chain panel's painting: the static card (the editor dimmed behind it, the header with the
// track's name and the chain's state, the module list with its switches, the selected module's detail
// panel and the analysis text) cached in an image at the screen's pixel scale, with the live picture
// drawn over it on every paint.

#include "ui/pages/vocals/VocalPanel.h"

#include "ui/look/Theme.h"
#include "ui/pages/vocals/VocalPictureRules.h"

#include <algorithm>

namespace rules = sv::ui::vocalchain;

namespace
{
// The alpha is a byte, 0 to 255. JUCE's withAlpha also takes a float from 0 to 1, which is why
// literals elsewhere in these functions are cast to juce::uint8 before they are passed: a plain
// int would match both overloads equally well and not compile.
juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// An index outside the module table is pulled to its nearest end, so -1 gives the first module's
// colour.
juce::Colour moduleColour (int module)
{
    return juce::Colour (rules::modules[(size_t) std::clamp (module, 0, rules::numModules - 1)].colour);
}
} // namespace

// Works in two passes, because the spacing depends on how many knobs the selected module has: the
// first counts them, the second places them. It reads selected and the panel's size, so it has to
// run again after either changes.
void VocalPanel::layoutDetail()
{
    const rules::Card card (getWidth(), getHeight());
    const int left = card.left + 304;
    const int rowTop = card.top + 384; // the picture's bottom edge
    int shown = 0;
    for (const auto& knob : knobs)
        shown += knob->module == selected ? 1 : 0;
    const int step = rules::knobStep (card.cw, shown);
    int i = 0;
    for (auto& knob : knobs)
    {
        // Knobs of the other modules are hidden, not removed, and keep their old bounds until
        // their module is selected.
        const bool visible = knob->module == selected;
        knob->setVisible (visible);
        // i advances for visible knobs alone, so they stand side by side from the left in the
        // order of the vector. With a step of 100 they are 94 wide and start at left, left + 100,
        // left + 200. They end 126 below rowTop, 10 above the delay's buttons.
        if (visible)
            knob->setBounds (left + i++ * step, rowTop + 14, std::max (0, step - 6), 112);
    }
    // Module 5 is the delay, the same index that paintVisual sends to paintDelay; the two have to
    // change together.
    const bool delay = selected == 5;
    for (int n = 0; n < (int) noteButtons.size(); ++n)
    {
        noteButtons[(size_t) n].setBounds (left + 104 * n, rowTop + 136, 98, 30);
        noteButtons[(size_t) n].setVisible (delay);
    }
    // The three note buttons end at left + 306 (two steps of 104 plus a width of 98), which leaves
    // 18 before this one.
    pingPongButton.setBounds (left + 324, rowTop + 136, 110, 30);
    pingPongButton.setVisible (delay);
}

// Draws in two layers: the cached card, rebuilt when it is out of date, then the live picture on
// top. The picture moves with the audio while the card's text and gradients rarely change, so the
// cache spares redrawing them on each paint.
void VocalPanel::paint (juce::Graphics& g)
{
    // A paint while waiting looks at the job once more, so the result shows without waiting a tick.
    if (analysing && context.chainJobState().version != seenChainVersion)
        triggerAsyncUpdate();

    // The cache is kept in physical pixels, so text stays sharp on a dense screen: a 1000 by 600
    // panel at scale 2 gets a 2000 by 1200 image. The minimum of 1 keeps the image valid, and the
    // divisions below defined, for a panel without size.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int bw = std::max (1, juce::roundToInt ((float) getWidth() * scale));
    const int bh = std::max (1, juce::roundToInt ((float) getHeight() * scale));
    // The size test also catches a change of scale, for instance a window dragged to another
    // screen, since that changes bw and bh while the panel's own size stays the same.
    if (needsRedraw || !background.isValid() || background.getWidth() != bw || background.getHeight() != bh)
    {
        // A new, cleared image each time: the card is partly transparent, and drawing it over its
        // older self would darken the dimmed area further.
        background = juce::Image (juce::Image::ARGB, bw, bh, true);
        juce::Graphics ig (background);
        // Lets paintCard work in the panel's own coordinates whatever the image's pixel size is.
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintCard (ig);
        needsRedraw = false;
        ++cardDraws;
    }
    // Scaled by the real ratio of panel to image, not by 1 / scale, because the image's size was
    // rounded: 1001 wide at 1.25 gives 1251 pixels, not 1251.25, and the ratio still makes it end
    // exactly at the panel's edge.
    if (!g.getClipBounds().isEmpty())
        g.drawImageTransformed (background, juce::AffineTransform::scale ((float) getWidth() / (float) background.getWidth(),
                                                                          (float) getHeight() / (float) background.getHeight()));
    paintVisual (g, rules::Card (getWidth(), getHeight()).picture().toFloat());
}

// All that is read here (the theme, the chain's switches, selected, hovered, closeHover,
// analysing, the track's name, the analysis text) is frozen in the cached image. Whoever changes
// one of these has to set needsRedraw, or the old card stays on screen.
void VocalPanel::paintCard (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const rules::Card card (getWidth(), getHeight());
    const auto box = card.bounds().toFloat();
    const float cardLeft = (float) card.left, cardTop = (float) card.top, cardRight = (float) card.right();
    const float cardBottom = (float) (card.top + card.ch - 40);

    // Covers the whole panel, not just the card; 184 of 255 is about 72% black, so the editor
    // behind still shows through.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 184));
    {
        // The rounded clip holds for the three fills in this block and is dropped at its closing
        // brace, so the outline below is stroked without it.
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path outline;
        outline.addRoundedRectangle (box, 22.0f);
        g.reduceClipRegion (outline);
        g.setColour (theme.inset.interpolatedWith (juce::Colour (0xff09090c), 0.7f));
        g.fillRect (box);
        const auto glow = moduleColour (selected);
        // A radial glow: the first point is its centre on the card's top edge, the second sets
        // where it has faded out. The offsets of 380 and 360 make a radius of about 523.
        g.setGradientFill (juce::ColourGradient (glow.withAlpha ((juce::uint8) 41), cardRight - 80.0f, cardTop,
                                                 glow.withAlpha ((juce::uint8) 0), cardRight - 460.0f, cardTop + 360.0f, true));
        g.fillRect (box);
        // The second glow sits in the bottom left corner and fades over about 484 (380 across, 300
        // up).
        g.setGradientFill (juce::ColourGradient (theme.accent.withAlpha ((juce::uint8) 31), cardLeft, cardBottom,
                                                 theme.accent.withAlpha ((juce::uint8) 0), cardLeft + 380.0f, cardBottom - 300.0f, true));
        g.fillRect (box);
    }
    // The half pixel inset puts the 1 pixel stroke on whole pixels rather than across two. The
    // size is therefore 1 less than the card's, whose edges lie 40 inside cw and ch, as cardBottom
    // does.
    g.setColour (white (26));
    g.drawRoundedRectangle (cardLeft + 0.5f, cardTop + 0.5f, (float) std::max (0, card.cw - 41), (float) std::max (0, card.ch - 41), 22.0f,
                            1.0f);

    // The header: what this is, whose chain, and what the user hears.
    const int tw = std::max (0, card.cw - 96);
    // The three header lines share what height there is, from the top down. With card.ch at 130
    // there are 42: 14 for the first line, 28 of its 40 for the name and none for the state line.
    // From 158 on all three have their full height.
    const int room = std::max (0, card.ch - 88);
    const int h1 = std::min (14, room), h2 = std::min (40, room - h1), h3 = std::min (16, room - h1 - h2);
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.18f));
    g.drawText ("VOCAL CHAIN", card.left + 28, card.top + 24, tw, h1, juce::Justification::centredLeft);
    const auto& infos = context.status().trackInfos;
    // The track may not be in the status list, or may have no name; both end in the fallback
    // below.
    auto name = track >= 0 && track < (int) infos.size() ? infos[(size_t) track].name : juce::String();
    if (name.isEmpty())
        name = "vocal";
    // Only the first letter is raised: "lead vox" becomes "Lead vox".
    name = name.substring (0, 1).toUpperCase() + name.substring (1);
    g.setColour (theme.text);
    g.setFont (sv::ui::font (28.0f, sv::ui::medium, -0.02f));
    // The name gets its own width from the rules instead of tw, and a longer one ends in an
    // ellipsis.
    g.drawText (name, card.left + 28, card.top + 38, rules::nameWidth (card), h2, juce::Justification::centredLeft, true);
    g.setFont (sv::ui::mono (10.0f, false, 0.12f));
    // The middle dot is built from its code point, so it does not depend on the encoding of the
    // source.
    const juce::String dot = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  ";
    // A running analysis hides the on or off state, in the colour here and in the text below.
    g.setColour (analysing ? theme.accentLight : theme.textDim);
    g.drawText (analysing  ? juce::String ("LISTENING TO YOUR VOCAL...")
                : chain.on ? "LIVE" + dot + "RECORDED IN WHEN YOU DRAG THE TRACK"
                           : "OFF" + dot + "THE VOCAL AS IT WAS",
                card.left + 28, card.top + 78, tw, h3, juce::Justification::centredLeft);

    // The close cross.
    const auto cb = closeBox.toFloat();
    // The cross keeps 9 from each side of closeBox, so a box of 36 gives arms spanning 18. A box
    // of 18 or less shrinks it to a point instead of turning it inside out.
    const float cw2 = std::max (0.0f, cb.getWidth() - 18.0f), ch2 = std::max (0.0f, cb.getHeight() - 18.0f);
    g.setColour (white (closeHover ? 230 : 115));
    g.drawLine (cb.getX() + 9.0f, cb.getY() + 9.0f, cb.getX() + 9.0f + cw2, cb.getY() + 9.0f + ch2, 1.6f);
    g.drawLine (cb.getX() + 9.0f + cw2, cb.getY() + 9.0f, cb.getX() + 9.0f, cb.getY() + 9.0f + ch2, 1.6f);

    // The chain line through the switches, which are drawn over it.
    g.setColour (white (18));
    g.drawLine (cardLeft + 240.0f, cardTop + 141.0f, cardLeft + 240.0f, cardTop + 453.0f, 2.0f);

    // The module list: a row per module with its switch, lit only while the chain is on.
    for (int i = 0; i < rules::numModules; ++i)
    {
        const auto row = card.moduleRow (i).toFloat();
        const auto c = moduleColour (i);
        // A module's own switch keeps its value while the whole chain is off; the row just looks
        // unlit until the chain is on again.
        const bool lit = chain.on && chain.mods[(size_t) i];
        // Selection wins over hovering, so the selected row looks the same with the mouse on it.
        if (i == selected)
        {
            g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 41), row.getX(), row.getY(), c.withAlpha ((juce::uint8) 8),
                                                     row.getRight(), row.getY(), false));
            g.fillRoundedRectangle (row, 12.0f);
            g.setColour (c.withAlpha ((juce::uint8) 128));
            // The fixed 235 by 45, inset by half a pixel, fits a row of 236 by 46; it does not
            // follow the row's size.
            g.drawRoundedRectangle (row.getX() + 0.5f, row.getY() + 0.5f, 235.0f, 45.0f, 12.0f, 1.0f);
        }
        else if (i == hovered)
        {
            g.setColour (white (10));
            g.fillRoundedRectangle (row, 12.0f);
        }
        g.setFont (sv::ui::mono (10.0f, false, 0.1f));
        g.setColour (i == selected ? c : theme.textDim);
        // Counted from 1 and padded to two digits: "01", "02".
        g.drawText (juce::String (i + 1).paddedLeft ('0', 2), row.withWidth (42.0f), juce::Justification::centred);
        g.setFont (sv::ui::font (16.5f, sv::ui::medium, 0.0f));
        g.setColour (lit ? theme.text : theme.text.withAlpha ((juce::uint8) 97));
        g.drawText (rules::modules[(size_t) i].name, row.withX (row.getX() + 42.0f).withWidth (146.0f), juce::Justification::centredLeft);
        g.setColour (lit ? c.withAlpha ((juce::uint8) 230) : white (26));
        // The switch is a pill of 34 by 18 and its thumb is 14 across, so the thumb has 2 of
        // margin at either end: at 196 when off, at 212 (ending at 226 of 228) when on.
        g.fillRoundedRectangle ({ row.getX() + 194.0f, row.getY() + 14.0f, 34.0f, 18.0f }, 9.0f);
        g.setColour (lit ? juce::Colour (0xff0b0b0e) : white (115));
        g.fillEllipse (row.getX() + (lit ? 212.0f : 196.0f), row.getY() + 16.0f, 14.0f, 14.0f);
    }

    // The detail panel: the selected module's name and what it does.
    const auto detail = card.detail().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 56));
    g.fillRoundedRectangle (detail, 18.0f);
    g.setColour (white (15));
    g.drawRoundedRectangle (detail.getX() + 0.5f, detail.getY() + 0.5f, std::max (0.0f, detail.getWidth() - 1.0f),
                            std::max (0.0f, detail.getHeight() - 1.0f), 18.0f, 1.0f);
    const float tx = detail.getX() + 20.0f, ty = detail.getY() + 16.0f, tw2 = std::max (0.0f, detail.getWidth() - 40.0f);
    // The detail panel's texts share this height too: up to 28 for the name, then up to 18 for the
    // description, down to zero in a low panel.
    const float th = std::max (0.0f, detail.getHeight() - 32.0f);
    g.setColour (moduleColour (selected));
    g.fillEllipse (tx, ty + 9.0f, 10.0f, 10.0f);
    g.setColour (theme.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, -0.01f));
    // selected indexes the table directly here, without the clamp moduleColour has, so it has to
    // be a valid module.
    g.drawText (rules::modules[(size_t) selected].name,
                juce::Rectangle<float> (tx + 20.0f, ty, std::max (0.0f, tw2 - 20.0f), std::min (th, 28.0f)),
                juce::Justification::centredLeft);
    // The hint replaces the description whether the module's own switch or the whole chain is off.
    const bool on = chain.on && chain.mods[(size_t) selected];
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.setColour (on ? theme.text.withAlpha ((juce::uint8) 153) : juce::Colour (0xfff2a33a));
    g.drawText (on ? juce::String (rules::modules[(size_t) selected].description)
                   : juce::String ("Off: flip its switch on the left (or turn any knob) to hear it."),
                juce::Rectangle<float> (tx, ty + 28.0f, tw2, std::min (18.0f, std::max (0.0f, th - 28.0f))),
                juce::Justification::centredLeft, true);

    paintAnalysis (g, theme);
}

// Part of the cached card, so a new analysis text appears when the card is next redrawn. The box's
// place depends on the selected module, as the delay has an extra row of buttons above it.
void VocalPanel::paintAnalysis (juce::Graphics& g, const sv::ui::Theme& theme)
{
    // Under the knobs (and the delay's buttons); too short a box is left out.
    const rules::Card card (getWidth(), getHeight());
    const auto box = rules::analysisBox (card, selected);
    if (!box.shown)
        return;
    const auto detail = card.detail();
    g.setColour (white (8));
    g.fillRoundedRectangle (juce::Rectangle<int> (detail.getX() + 20, box.top, detail.getWidth() - 40, box.height).toFloat(), 12.0f);
    const int ax = detail.getX() + 36, aw = std::max (0, detail.getWidth() - 72);
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    // The heading keeps 10 free above and below in the box and takes 14 at most.
    g.drawText ("ANALYSIS", ax, box.top + 10, aw, std::min (std::max (0, box.height - 20), 14), juce::Justification::centredLeft);
    g.setFont (sv::ui::font (12.5f, sv::ui::light, 0.0f));
    const int ly = box.textTop(), lh = box.textHeight();
    if (chain.analysis.isEmpty())
    {
        g.setColour (theme.text.withAlpha ((juce::uint8) 140));
        g.drawFittedText ("Press Analyze: it listens to this vocal, sets up every module for it and tells you what it found.", ax, ly, aw,
                          lh, juce::Justification::topLeft, 2, 0.0f);
        return;
    }
    // Each line of the stored text becomes one bullet.
    const auto lines = juce::StringArray::fromLines (chain.analysis);
    // Both the column count and the number of lines shown come from the line count and the height
    // available. The division below needs at least one column.
    const int columns = rules::analysisColumns (lines.size(), lh);
    const float columnWidth = (float) aw / (float) columns;
    for (int k = 0, shown = rules::analysisLinesShown (lines.size(), lh); k < shown; ++k)
    {
        const float x = (float) ax + (float) (k % columns) * columnWidth;
        const float ry = (float) (ly + 18 * (k / columns));
        g.setColour (theme.accent);
        // The 5 pixel bullet has 6.5 above and below it in its row of 18.
        g.fillEllipse (x, ry + 6.5f, 5.0f, 5.0f);
        g.setColour (theme.text.withAlpha ((juce::uint8) 217));
        // The text starts 13 after the bullet's left edge and stops 10 before the next column; a
        // longer line ends in an ellipsis.
        g.drawText (lines[k], juce::Rectangle<float> (x + 13.0f, ry, std::max (0.0f, columnWidth - 23.0f), 18.0f),
                    juce::Justification::centredLeft, true);
    }
}
