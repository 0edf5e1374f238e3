#pragma once

// The piano roll of the studio dock: the shared grid frame with the roll's own toolbar button ("in
// key") and its plain wheel on the pitch rows. Message thread.

#include "ui/pages/track/GridFrame.h"

class NoteGrid : public GridFrame
{
public:
    NoteGrid (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    juce::TextButton inKeyButton{ "in key" };

protected:
    /** A plain vertical wheel moves the pitch rows; Shift or a mostly sideways wheel scrolls time. */
    bool wheelForRows (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
};
