/*
 * Paints the sound keys and writes the clicked key's number to the parameter "sound", which the
 * next paint reads back as the selected key. keyRect() is the one source of the layout for
 * painting, names and hit tests. The theme is a reference to the owner's pointer, so a switch
 * shows at the next paint; the pointer must be valid by then.
 */
#include "ui/widgets/processor/SoundKeys.h"

#include "ui/widgets/WidgetKit.h"

#include <algorithm>
#include <cmath>

SoundKeys::SoundKeys (sv::ui::ProcessorControls& controlsIn, const sv::ui::Theme*& themeIn) : controls (controlsIn), theme (themeIn) {}

juce::Rectangle<float> SoundKeys::keyRect (int i, float width, float height)
{
    // The 20 px are the four gaps between five columns; the rows need 15 of their 18, which leaves
    // 3 px at the bottom. At 320 by 138 a key is 60 by 30, and key 7 (column 2, row 1) sits at
    // 130, 35.
    const float kw = (width - 20.0f) / (float) columns;
    const float kh = (height - 18.0f) / (float) rows;
    const int column = i % columns, row = i / columns;
    return { (kw + gap) * (float) column, (kh + gap) * (float) row, std::max (0.0f, kw), std::max (0.0f, kh) };
}

int SoundKeys::keyAt (juce::Point<float> p, float width, float height)
{
    for (int i = 0; i < keyCount; ++i)
        if (keyRect (i, width, height).contains (p))
            return i;
    return -1;
}

void SoundKeys::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto* raw = controls.parameters().getRawParameterValue ("sound");
    // Without the parameter no key is selected and none is marked as the weather's.
    const int current = raw != nullptr ? (int) raw->load() : -1;
    const int picked = controls.weatherSound() + 1; // the weather's sound's key
    const float width = (float) getWidth(), height = (float) getHeight();
    // The sizes start at -1, so the first paint lays the names out.
    if (namesWidth != getWidth() || namesHeight != getHeight())
    {
        const auto font = sv::ui::mono (9.5f, false, 0.06f);
        for (int i = 0; i < keyCount; ++i)
        {
            const auto r = keyRect (i, width, height);
            // The name starts 14 px in, clear of the dot, which ends at 12.
            const juce::Rectangle<int> box (juce::roundToInt (r.getX() + 14.0f), juce::roundToInt (r.getY()),
                                            juce::roundToInt (std::max (0.0f, std::max (0.0f, r.getWidth() - 14.0f) - 2.0f)),
                                            juce::roundToInt (r.getHeight()));
            names[(size_t) i].clear();
            names[(size_t) i].addFittedText (font, juce::String (nameFor[i]).toUpperCase(), (float) box.getX(), (float) box.getY(),
                                             (float) box.getWidth(), (float) box.getHeight(), juce::Justification::centred, 1, 0.75f);
        }
        namesWidth = getWidth();
        namesHeight = getHeight();
    }
    // The faces and outlines of the plain keys go out as one path each: one fill and one stroke in
    // place of thirty-odd.
    const auto outlineOf = [] (juce::Rectangle<float> r)
    {
        // Half a pixel in, a 1 px stroke stays inside the face instead of straddling its edge.
        return juce::Rectangle<float> (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                                       std::max (0.0f, r.getHeight() - 1.0f));
    };
    juce::Path faces, outlines, litOutline;
    for (int i = 0; i < keyCount; ++i)
    {
        const auto r = keyRect (i, width, height);
        if (i == current)
            continue;
        faces.addRoundedRectangle (r, 6.0f);
        (current == 0 && i == picked ? litOutline : outlines).addRoundedRectangle (outlineOf (r), 6.0f);
    }
    g.setColour (t.raised);
    g.fillPath (faces);
    const juce::PathStrokeType stroke (1.0f);
    g.setColour (t.line);
    g.strokePath (outlines, stroke);
    g.setColour (t.accent.withAlpha ((juce::uint8) 0xB2));
    g.strokePath (litOutline, stroke);
    // A value outside the keys would give a rectangle off the grid.
    if (current >= 0 && current < keyCount)
    {
        g.setColour (sv::ui::selectedFace);
        g.fillRoundedRectangle (keyRect (current, width, height), 6.0f);
    }

    for (int i = 0; i < keyCount; ++i)
    {
        const auto r = keyRect (i, width, height);
        const bool lit = current == 0 && i == picked;
        const bool selected = i == current;
        const float strength = lit || selected ? 1.0f : 0.45f;
        // Adds ten turns and drops the whole ones, which leaves a hue from 0 up to 1: 0.74 becomes
        // 10.74, then 0.74 again.
        float hue = hueFor[i] + 10.0f;
        hue -= std::floor (hue);
        const auto dot = i == 0 ? t.accent : juce::Colour::fromHSV (hue, 0.55f, 1.0f, 1.0f);
        g.setColour (dot.withAlpha (strength));
        g.fillEllipse (r.getX() + 7.0f, r.getY() + r.getHeight() / 2.0f - 2.5f, 5.0f, 5.0f);

        g.setColour (selected ? sv::ui::selectedText : t.text.withAlpha (lit ? 1.0f : 0.7f));
        // The stored glyphs carry no colour and take the one just set, so a new selection or theme
        // needs no new layout.
        names[(size_t) i].draw (g);
    }
}

void SoundKeys::mouseUp (const juce::MouseEvent& e)
{
    auto* sound = controls.parameters().getParameter ("sound");
    const int key = keyAt (e.position, (float) getWidth(), (float) getHeight());
    if (sound == nullptr || key < 0)
        return;
    sv::ui::writeParameter (sound, sound->convertTo0to1 ((float) key));
    repaint();
}
