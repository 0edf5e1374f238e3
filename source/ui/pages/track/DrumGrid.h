#pragma once

// The drum step grid of the studio dock: the shared grid frame with the drum grid's own toolbar
// buttons and hint line. Message thread.

#include "ui/pages/track/GridFrame.h"

class DrumGrid : public GridFrame
{
public:
    DrumGrid (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    juce::TextButton recButton{ "rec" }, feelButton{ "feel 100%" };
    juce::String nowMessage;   // the dock's latest news, shown while fresh
    juce::uint32 nowUntil = 0; // millisecond counter until which it is fresh

protected:
    juce::String hintText() const override;
};
