#include "ui/widgets/processor/RecordButton.h"

#include "ui/widgets/WidgetKit.h"

#include <cmath>

RecordButton::RecordButton (std::function<void (const juce::String&)> onMessageIn, SkyvendaleProcessor& processorIn)
    : onMessage (std::move (onMessageIn)), processor (processorIn)
{
    setTooltip (tip);
}

juce::uint8 RecordButton::haloAlpha (juce::uint32 milliseconds)
{
    const double pulse = 0.5 + 0.5 * std::sin (0.006 * (double) milliseconds);
    return (juce::uint8) juce::roundToInt (255.0 * (0.25 + 0.2 * pulse));
}

juce::String RecordButton::start()
{
    auto& p = processor;
    const int midiTrack = p.midiTakeTrack.load(), audioTrack = p.recordTrack.load();
    if (midiTrack < 0 && audioTrack < 0)
        return armFirst;
    if (midiTrack < 0 && p.getTotalNumInputChannels() <= 0)
        return noAudioInput;

    // The message thread reads the take's queue and the audio callback writes it, so the queue is
    // emptied from the reading end; the flags follow once the lists are clear.
    p.takeEventRing.clear();
    p.takeEvents.clear();
    p.takeEventsTrack = midiTrack;
    p.midiTakeEnded = false;
    p.midiTakeOn = true;
    if (!p.songRolling.load() && p.songLength.load() > 0)
        p.songPlaying = true;
    return {};
}

void RecordButton::mouseUp (const juce::MouseEvent&)
{
    juce::String sentence;
    if (processor.midiTakeOn.load())
        processor.stopRecording();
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
    if (processor.midiTakeOn.load())
    {
        g.setColour (red.withAlpha (haloAlpha (juce::Time::getMillisecondCounter())));
        g.fillEllipse (sv::ui::insetBy (bounds, 1.0f));
        g.setColour (red);
        g.fillEllipse (sv::ui::insetBy (bounds, 5.0f));
        return;
    }
    const bool hovered = isMouseOver();
    const auto r = sv::ui::insetBy (bounds, 2.0f);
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
