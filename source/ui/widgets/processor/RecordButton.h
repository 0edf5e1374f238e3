#pragma once

// Starts and stops a take into the armed track, or says why it cannot. Message thread.

#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class RecordButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    static inline const juce::String tip{ "Record into the armed track (arm one first: I on a MIDI track)" };
    static inline const juce::String armFirst{
        "Arm a track first: the I button on a MIDI track (for your keyboard), or the record button on an audio track"
    };
    static inline const juce::String noAudioInput{
        "Plug-ins get no audio input in a DAW: record audio in your DAW and drop the file on the track, or record in the "
        "Brakkensol app. MIDI tracks record here: arm one with its I button."
    };
    static inline const juce::Colour red{ 0xFFFF4D5E };

    RecordButton (std::function<void (const juce::String&)> onMessage, sv::ui::ProcessorControls& controls);

    /** The halo's alpha at a millisecond count: it pulses between 0.25 and 0.45. */
    static juce::uint8 haloAlpha (juce::uint32 milliseconds);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void (const juce::String&)> onMessage;
    sv::ui::ProcessorControls& controls;

private:
    /** Starts a MIDI take, or returns the sentence that says why it cannot. */
    juce::String start();
};
