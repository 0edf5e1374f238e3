#pragma once

// The export panel's rules as pure functions: its choices' labels and hints, the stored choices read
// back within range, and where the card and its pieces go.

#include <juce_graphics/juce_graphics.h>

namespace sv::ui::exporting
{
/** WHAT: "Mix", "Stems", "MIDI", "Everything" and the hint under the title for each. */
juce::StringArray whatLabels();
juce::String whatHint (int what);
/** FILE TYPE: the types this build writes, and the hint under the switches for each. */
juce::StringArray typeLabels();
juce::String typeHint (int type);
/** SAMPLE RATE: "48 kHz" and "44.1 kHz", and the rate in Hz each hands the conversion. */
juce::StringArray rateLabels();
double rateOf (int rate);

/** The stored choices as the panel takes them: what within 0..3, type within the labels, and rate 1
    for any stored value above 0, else 0 (anything not a number counts as 0). */
struct Choices
{
    int what = 0, type = 0, rate = 0;
};
Choices choicesFrom (const juce::var& what, const juce::var& type, const juce::var& rate);

/** The panel's pieces for a panel of width by height. */
struct Layout
{
    juce::Rectangle<int> card, closeBox, whatSwitch, typeSwitch, rateSwitch, exportButton, cancelButton;
};
Layout layoutFor (int width, int height);

/** Whether a release at point closes the panel: on the close box, or outside the card. */
bool closesAt (const Layout& layout, juce::Point<int> point);
} // namespace sv::ui::exporting
