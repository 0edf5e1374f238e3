/*
 * Shows a parameter's value as text and moves it one step per click. The parameter holds the
 * value: mouseUp reads it in normalised form, nextStep turns it into a step number, and the result
 * is scaled back and sent through writeParameter. Both conversions treat the steps as evenly
 * spaced over 0 to 1.
 */
#include "ui/widgets/Stepper.h"

#include "ui/widgets/WidgetKit.h"

#include <algorithm>
#include <cmath>

Stepper::Stepper (juce::RangedAudioParameter* paramIn, const sv::ui::Theme*& themeIn) : param (paramIn), theme (themeIn) {}

int Stepper::nextStep (float value, int steps, bool left)
{
    if (steps <= 1)
        return -1;
    // rounded half to even, the default rounding mode
    const int current = std::clamp ((int) std::nearbyint ((double) value * (steps - 1)), 0, steps - 1);
    // With 4 steps, 0.5 lies at 1.5 and rounds to step 2, so right gives 3 and left (2 + 3) % 4 =
    // 1. Left from 0 gives 3 without a negative remainder.
    return left ? (current + steps - 1) % steps : (current + 1) % steps;
}

void Stepper::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 1.0f);
    sv::ui::drawWell (g, r, t);

    g.setFont (sv::ui::mono (11.0f, false, 0.08f));
    auto rest = r;
    const auto leftArrow = rest.removeFromLeft (std::min (rest.getWidth(), 24.0f));
    const auto rightArrow = rest.removeFromRight (std::min (rest.getWidth(), 24.0f));
    g.setColour (t.textDim);
    g.drawText ("<", leftArrow, juce::Justification::centred, false);
    g.drawText (">", rightArrow, juce::Justification::centred, false);
    if (param != nullptr)
    {
        g.setColour (t.text);
        g.drawText (param->getCurrentValueAsText().toUpperCase(), rest, juce::Justification::centred, false);
    }
}

void Stepper::mouseUp (const juce::MouseEvent& e)
{
    if (param == nullptr || getWidth() <= 0)
        return;
    const int steps = param->getNumSteps();
    // The whole widget is clickable, split at its middle, not just the drawn arrows.
    const int next = nextStep (param->getValue(), steps, e.position.x < (float) getWidth() * 0.5f);
    if (next < 0)
        return;
    // Step 3 of 12 is written as 3 / 11. The divisor cannot be 0, as nextStep has already refused
    // fewer than two steps.
    sv::ui::writeParameter (param, (float) next / (float) (steps - 1));
    repaint();
}
