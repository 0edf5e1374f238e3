/*
 * Builds mouse events by hand, records what parameters and the file hand-off are asked to do, and
 * sets up a processor with made-up choices. The two logs hook themselves in when constructed and
 * unhook when destroyed, so what they watch must outlive them.
 */
#include "WidgetTestSupport.h"

namespace svtest
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, std::optional<juce::Point<float>> down)
{
    const auto now = juce::Time::getCurrentTime();
    // The last argument marks the event as dragged, so passing down at all makes it a drag, even
    // at the same point.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, down.value_or (at), now, 1, down.has_value());
}

juce::String textOf (const Drawing& d)
{
    juce::String all;
    for (const auto& run : d.runs)
        all += run.text;
    return all;
}

void click (juce::Component& c, float x, float y)
{
    // Calls the handler directly, without hit testing, so points outside the component reach it
    // too.
    c.mouseUp (mouseAt (c, { x, y }));
}

GestureLog::GestureLog (juce::AudioProcessorParameter& p) : parameter (p)
{
    parameter.addListener (this);
}

GestureLog::~GestureLog()
{
    parameter.removeListener (this);
}

std::vector<juce::String> GestureLog::gesture (float v)
{
    // Four decimals, as in parameterValueChanged; the two must agree or no log would ever match.
    return { "begin", juce::String (v, 4), "end" };
}

void GestureLog::parameterValueChanged (int, float newValue)
{
    events.push_back (juce::String (newValue, 4));
}

void GestureLog::parameterGestureChanged (int, bool starting)
{
    events.push_back (starting ? "begin" : "end");
}

TestProcessor::TestProcessor (std::vector<int> choices, int programCount) : programs (programCount)
{
    for (size_t i = 0; i < choices.size(); ++i)
    {
        juce::StringArray names;
        for (int k = 0; k < choices[i]; ++k)
            names.add ("c" + juce::String (k));
        auto param = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID ("choice" + juce::String (i), 1),
                                                                   "Choice " + juce::String (i), names, 0);
        // Only an observer: addParameter hands ownership to the processor, so the pointer is taken
        // before release.
        choiceParams.push_back (param.get());
        addParameter (param.release());
    }
}

HandOffLog::HandOffLog() : saved (sv::ui::fileHandOff())
{
    sv::ui::fileHandOff() = { [this] (const juce::StringArray& paths, juce::Component&) { drags.push_back (paths); },
                              [this] (const juce::File& file) { reveals.push_back (file.getFullPathName()); } };
}

HandOffLog::~HandOffLog()
{
    sv::ui::fileHandOff() = saved;
}
} // namespace svtest
