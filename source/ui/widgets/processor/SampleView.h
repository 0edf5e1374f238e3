#pragma once

// The sound page's view of the user's sample: its waveform overview, the start and end of the part
// that plays (dragged by their edges, or moved together), and the tuning in semitones with - and +.
// Message thread.

#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SampleView : public juce::Component
{
public:
    explicit SampleView (sv::ui::ProcessorControls& controls);
    ~SampleView() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The tuning as shown: rounded semitones, "+" above 0.05, then " st" ("+3 st", "0 st", "-5 st"). */
    static juce::String tuneText (float semitones);

    sv::ui::ProcessorControls& controls;
    int dragMode = -1;       // -1 nothing, 0 the start edge, 1 the end edge, 2 the whole chosen part
    float grabOffset = 0.0f; // mode 2: the pointer's position minus the start, as a fraction of the sample

private:
    float waveWidth() const;
    float raw (const char* id) const;
    void set (const char* id, float value);
    void gestures (bool begin);

    bool gesturesOpen = false;   // a press outside the tuning buttons began the two change gestures
    std::vector<float> overview; // the copy painted from, reused so the copy under the lock never allocates

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleView)
};
