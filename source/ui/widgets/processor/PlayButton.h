#pragma once

// Plays and stops the song, or the live instrument on the SOUND page. Message thread.

#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PlayButton : public juce::Component
{
public:
    PlayButton (std::function<bool()> playsSong, sv::ui::ProcessorControls& controls);

    /** Starts or stops the song (song mode) or flips the "play" parameter (live mode), then repaints.
        The standalone window also calls it for the space bar. */
    void toggle();

    /** Whether the button drives the song now. */
    bool songMode() const;

    /** Whether the button shows the stop sign. */
    bool showsPlaying() const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<bool()> playsSong;
    sv::ui::ProcessorControls& controls;
};
