/*
 * Draws a row of theme swatches and turns a click into a pick. The index is stored before onChange
 * runs, so the callback already reads the new theme from controls. Nothing here repaints after a
 * click; the ring moves when the owner repaints.
 */
#include "ui/widgets/processor/ThemeDots.h"

#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pitch = 22.0f; // one swatch every 22 px
constexpr float size = 14.0f;
} // namespace

ThemeDots::ThemeDots (sv::ui::ProcessorControls& controlsIn, std::function<void()> onChangeIn)
    : controls (controlsIn), onChange (std::move (onChangeIn))
{
}

int ThemeDots::indexAt (float x)
{
    if (!std::isfinite (x))
        return 0;
    // Each 22 px cell holds its swatch with 4 px on either side: x = 50 gives 2.27, so swatch 2.
    // The clamp comes before the cast because a double too large for int has no defined
    // conversion.
    return (int) std::clamp (std::trunc ((double) x / pitch), 0.0, (double) (sv::ui::themeCount - 1));
}

void ThemeDots::paint (juce::Graphics& g)
{
    const int active = controls.themeIndex();
    const auto ring = sv::ui::theme (active)->text;
    for (int k = 0; k < sv::ui::themeCount; ++k)
    {
        const float x = 4.0f + pitch * (float) k;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (x, 5.5f, size, size);
        const auto* t = sv::ui::theme (k);
        g.setGradientFill (juce::ColourGradient (t->accentLight, x, 4.0f, t->accentDeep, x + size, 18.0f, false));
        g.fillEllipse (x, 4.0f, size, size);
        if (k == active)
        {
            g.setColour (ring.withAlpha ((juce::uint8) 0xCC));
            // 19 px across, so the ring stands 2.5 px outside the 14 px swatch all round.
            g.drawEllipse (x - 2.5f, 1.5f, 19.0f, 19.0f, 1.0f);
        }
        else
        {
            g.setColour (ring.withAlpha ((juce::uint8) 0x40));
            g.drawEllipse (x, 4.0f, size, size, 1.0f);
        }
    }
}

void ThemeDots::mouseUp (const juce::MouseEvent& e)
{
    if (getWidth() <= 0)
        return;
    controls.setThemeIndex (indexAt (e.position.x));
    if (onChange)
        onChange();
}
