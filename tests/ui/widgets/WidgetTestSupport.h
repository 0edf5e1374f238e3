#pragma once

// The widget tests' tools: synthesised mouse events sent straight to a component's handlers, a log of
// a parameter's gestures and values, a small processor with made-up parameters and programs, and a
// file hand-off that notes drags and reveals instead of reaching the window system.

#include "LookTestSupport.h"

#include "ui/widgets/WidgetKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace svtest
{
/** A mouse event on c at a point, pressed at down (the same point when not given). */
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, std::optional<juce::Point<float>> down = std::nullopt);

/** Every glyph a drawing drew, run after run (runs join glyphs of one font on one baseline). */
juce::String textOf (const Drawing& d);

/** Presses and releases at one point: the mouse-up a click ends with. */
void click (juce::Component& c, float x, float y);

/** What a parameter told its listeners, in order: "begin", "end" and the values set. */
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessorParameter& parameter);
    ~GestureLog() override;

    std::vector<juce::String> events;

    /** The log of one complete gesture that set value v. */
    static std::vector<juce::String> gesture (float v);

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool starting) override;
    juce::AudioProcessorParameter& parameter;
};

/** A processor with a few parameters and any number of named programs. */
class TestProcessor : public juce::AudioProcessor
{
public:
    /** choices: each parameter "choiceN" gets that many choices ("c0", "c1", ...). */
    TestProcessor (std::vector<int> choices, int programs);

    juce::AudioParameterChoice* choice (int i) const { return choiceParams[(size_t) i]; }

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return programs; }
    int getCurrentProgram() override { return current; }
    void setCurrentProgram (int index) override { current = index; }
    const juce::String getProgramName (int index) override { return "Program " + juce::String (index + 1); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    int programs = 0, current = 0;

private:
    std::vector<juce::AudioParameterChoice*> choiceParams;
};

/** Swaps the process's file hand-off for one that notes what it is asked, for one scope. */
class HandOffLog
{
public:
    HandOffLog();
    ~HandOffLog();

    std::vector<juce::StringArray> drags;
    std::vector<juce::String> reveals;

private:
    sv::ui::FileHandOff saved;
};
} // namespace svtest
