#pragma once

// The drum step grid of the studio dock, with its audition loop. A stand-in so far: it stops the
// loop, paints its name and records the calls made on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DrumGrid : public juce::Component
{
public:
    DrumGrid (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** Stops the audition loop (the processor's loop indices cleared) and resets its play button. */
    void stopLoop();

    void paint (juce::Graphics& g) override;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    int track = 0;
    std::function<void()> onBigger; // the "bigger" action; set by the dock

    sv::ui::CallLog calls;
};
