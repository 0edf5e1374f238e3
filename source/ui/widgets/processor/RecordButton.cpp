/*
 * A click ends the running take or tries to start one; a refusal comes back from start() as a
 * sentence, which mouseUp hands to onMessage. paint() asks midiTakeOn() afresh and takes the halo
 * from the clock, and no timer runs here, so the pulse moves only when something repaints the
 * button.
 */
#include "ui/widgets/processor/RecordButton.h"

#include "ui/widgets/WidgetKit.h"

#include <cmath>

RecordButton::RecordButton (std::function<void (const juce::String&)> onMessageIn, sv::ui::ProcessorControls& controlsIn)
    : onMessage (std::move (onMessageIn)), controls (controlsIn)
{
    setTooltip (tip);
}

juce::uint8 RecordButton::haloAlpha (juce::uint32 milliseconds)
{
    // One pulse lasts 2 pi / 0.006, about 1047 ms. At 0 ms the sine is 0, pulse is 0.5 and the
    // result is 89; the extremes are 64 and 115.
    const double pulse = 0.5 + 0.5 * std::sin (0.006 * (double) milliseconds);
    return (juce::uint8) juce::roundToInt (255.0 * (0.25 + 0.2 * pulse));
}

juce::String RecordButton::start()
{
    switch (controls.startMidiTake())
    {
        case sv::ui::ProcessorControls::TakeStart::noTrackArmed:
            return armFirst;
        case sv::ui::ProcessorControls::TakeStart::noAudioInput:
            return noAudioInput;
        case sv::ui::ProcessorControls::TakeStart::started:
            break;
    }
    // Empty means the take has started, and mouseUp then sends no message.
    return {};
}

void RecordButton::mouseUp (const juce::MouseEvent&)
{
    juce::String sentence;
    if (controls.midiTakeOn())
        controls.stopRecording();
    else
        sentence = start();
    if (sentence.isNotEmpty() && onMessage)
        onMessage (sentence);
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void RecordButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (controls.midiTakeOn())
    {
        g.setColour (red.withAlpha (haloAlpha (juce::Time::getMillisecondCounter())));
        g.fillEllipse (sv::ui::insetBy (bounds, 1.0f));
        g.setColour (red);
        g.fillEllipse (sv::ui::insetBy (bounds, 5.0f));
        return;
    }
    const bool hovered = isMouseOver();
    const auto r = sv::ui::insetBy (bounds, 2.0f);
    // The cast picks withAlpha's 0-255 overload; the float one takes 0 to 1.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0x29 : 0x14)));
    g.fillEllipse (r);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.drawEllipse (r, 1.0f);
    g.setColour (red.withAlpha (hovered ? 1.0f : 0.85f));
    g.fillEllipse (r.withSizeKeepingCentre (r.getWidth() * 0.38f, r.getHeight() * 0.38f));
}

void RecordButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void RecordButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}
