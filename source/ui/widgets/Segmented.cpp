/*
 * Draws a row of labels as one switch and reports which was clicked. It keeps no selection: paint
 * asks current, and mouseUp turns the position into an index and hands it to onPick. The new
 * choice shows only if the owner's current returns it by the next paint.
 */
#include "ui/widgets/Segmented.h"

#include "ui/widgets/WidgetKit.h"

#include <algorithm>
#include <cmath>

Segmented::Segmented (juce::StringArray labelsIn, std::function<int()> currentIn, std::function<void (int)> onPickIn,
                      const sv::ui::Theme*& themeIn)
    : labels (std::move (labelsIn)), current (std::move (currentIn)), onPick (std::move (onPickIn)), theme (themeIn)
{
}

int Segmented::indexAt (float x, float width, int count)
{
    // The negated comparison also rejects a NaN width.
    if (count <= 0 || !(width > 0.0f) || !std::isfinite (x))
        return -1;
    // With 3 segments over 90 pixels, x = 45 gives 1.5 and so index 1, and x = 90 gives 3, clamped
    // to 2. The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    const double index = std::trunc ((double) count * ((double) x / (double) width));
    return (int) std::clamp (index, 0.0, (double) (count - 1));
}

void Segmented::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 1.0f);
    sv::ui::drawWell (g, r, t);

    const int n = labels.size();
    if (n == 0)
        return;
    // With no function set, -1 matches no segment and none is highlighted.
    const int selected = current ? current() : -1;
    const float segmentWidth = r.getWidth() / (float) n;
    g.setFont (sv::ui::font (12.5f, sv::ui::medium, 0.0f));
    for (int i = 0; i < n; ++i)
    {
        // Each cell keeps 3 pixels free on every side; the extra 1 is the inset of r.
        const juce::Rectangle<float> segment (1.0f + (float) i * segmentWidth + 3.0f, 4.0f, std::max (0.0f, segmentWidth - 6.0f),
                                              std::max (0.0f, r.getHeight() - 6.0f));
        if (i == selected)
        {
            g.setColour (sv::ui::selectedFace);
            g.fillRoundedRectangle (segment, 5.0f);
        }
        g.setColour (i == selected ? sv::ui::selectedText : t.textDim);
        g.drawText (labels[i], segment, juce::Justification::centred, false);
    }
}

void Segmented::mouseUp (const juce::MouseEvent& e)
{
    const int index = indexAt (e.position.x, (float) getWidth(), labels.size());
    if (index < 0)
        return;
    if (onPick)
        onPick (index);
    repaint();
}
