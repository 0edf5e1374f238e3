#pragma once

// Drags the notes just played out of the program as a MIDI file. Message thread.

#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragNotes : public juce::Component
{
public:
    static inline const juce::String playFirst{ "press play first, then drag" };

    explicit DragNotes (sv::ui::ProcessorControls& controls);

    /** The pill's text: the last message, else a hint that depends on whether notes were played. */
    juce::String text() const;

    /** Drags an exported notes file out, or says to play first when it is unusable (no path, missing,
        a folder). */
    void handOut (const juce::File& file);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::String message; // replaces the hint until the next drag starts
    sv::ui::ProcessorControls& controls;
    bool dragging = false;
};
