#pragma once

// The grain cloud on the SOUND page: the waveform of what the live instrument plays, the window the
// Position and Scatter knobs choose in it, and short-lived grain marks while it plays. Pure display:
// it reads only what the processor already publishes and advances with each repaint. Message thread.

#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/sound/GrainViewRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class GrainView : public juce::Component
{
public:
    using G = sv::ui::grainview::G;

    explicit GrainView (sv::ui::PageContext& context);

    void paint (juce::Graphics& g) override;

    sv::ui::PageContext& context;

    std::vector<G> grains;    // the living marks, oldest first; at most 80
    std::vector<float> shape; // the overview: 240 peaks in 0..1
    int shownSource = -1;     // the sound index, or 100000 + the sampler's overview count; -1 none
    juce::Random rng;
    double lastSpawn = 0.0;
    /** Seconds on the view's own clock; tests set their own. Counted from the view's construction,
        so a mark's birth keeps its precision in a float however long the machine has been up. */
    std::function<double()> clock;

    sv::ui::CallLog calls;

private:
    /** Rebuilds shape when the source it shows changed. */
    void refreshShape();
    float knob (const char* id) const;
};
