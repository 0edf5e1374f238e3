#pragma once

// The grain cloud on the SOUND page. A stand-in so far: it paints its name. Message thread.

#include "plugin/SkyvendaleProcessor.h"
#include "ui/pages/CallLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GrainView : public juce::Component
{
public:
    explicit GrainView (SkyvendaleProcessor& processor);

    void paint (juce::Graphics& g) override;

    SkyvendaleProcessor& processor;

    sv::ui::CallLog calls;
};
