#pragma once

// The grain cloud on the SOUND page. A stand-in so far: it paints its name. Message thread.

#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GrainView : public juce::Component
{
public:
    explicit GrainView (sv::ui::PageContext& context);

    void paint (juce::Graphics& g) override;

    sv::ui::PageContext& context;

    sv::ui::CallLog calls;
};
