#pragma once

// The SOUND page's 18 sound keys over the parameter "sound": key 0 lets the weather choose, keys 1-17
// are the built-in sounds. In automatic mode the sound the weather picked is marked too. Message thread.

#include "ui/look/Theme.h"
#include "ui/widgets/processor/ProcessorControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class SoundKeys : public juce::Component
{
public:
    static constexpr int keyCount = 18;
    static constexpr int columns = 5, rows = 4;
    static constexpr float gap = 5.0f;

    static constexpr const char* nameFor[keyCount] = { "auto",    "glass", "choir",   "piano",    "music box", "guitar",
                                                       "strings", "vapor", "rhodes",  "kalimba",  "vibes",     "ocarina",
                                                       "celesta", "harp",  "marimba", "melodica", "organ",     "cello" };
    /** Each key's dot hue (key 0 takes the theme's accent instead). */
    static constexpr float hueFor[keyCount] = { 0.0f,  0.5f,  0.74f, 0.07f, 0.9f,  0.15f, 0.99f, 0.6f,  0.04f,
                                                0.11f, 0.55f, 0.28f, 0.82f, 0.45f, 0.09f, 0.34f, 0.66f, 0.02f };

    SoundKeys (sv::ui::ProcessorControls& controls, const sv::ui::Theme*& theme);

    /** Key i's rect in a component of width by height (i in 0..17). */
    static juce::Rectangle<float> keyRect (int i, float width, float height);

    /** The key under a point, or -1 in a gap, past key 17 or without room for keys. */
    static int keyAt (juce::Point<float> p, float width, float height);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    sv::ui::ProcessorControls& controls;
    const sv::ui::Theme*& theme;

private:
    // The names' fitted layout depends only on the size: made once per size, not at every paint.
    std::array<juce::GlyphArrangement, keyCount> names;
    int namesWidth = -1, namesHeight = -1;
};
