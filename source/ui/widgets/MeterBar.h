#pragma once

// Level meters: the falling level and held peak an owner keeps per meter, and the bar drawn from them
// on a -60 dB to +6 dB scale. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::ui
{
/** One meter's ballistics: the level falls by a fifth per tick unless the input is higher; the peak
    holds for 1.2 s unless a higher one comes. */
struct MeterBallistics
{
    float level = 0.0f;
    float peak = 0.0f;
    juce::uint32 holdUntil = 0; // the millisecond counter until which peak is held

    /** One tick with the input v (a linear block peak) at the millisecond counter value nowMs. */
    void tick (float v, juce::uint32 nowMs);

    /** One tick on the framework's millisecond counter. */
    void tick (float v);
};

/** The bar's fill fraction for a linear level: 0 at -60 dB and below, 1 at +6 dB and above, 0 for
    zero, negative or non-finite levels. */
float meterFraction (float v);

/** Draws the meter into r: background, green to -6 dB, yellow to 0 dB, red above, and the peak line. */
void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> r, const MeterBallistics& m);

/** A stereo meter: two bars side by side with a one-pixel gap, fed by their owner's poll. */
struct MeterPair : public juce::Component
{
    MeterBallistics left, right;
    void paint (juce::Graphics& g) override;
};
} // namespace sv::ui
