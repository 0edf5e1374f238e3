#pragma once

// The word editor of one Draw & sing note, shown in a call-out over it: the word, the note's volume
// and how long it rings on, each change reported at once. Its value texts, what it reports and its
// layout are pure functions beside it. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sv::ui::drawsing
{
inline constexpr float minVolume = -18.0f, maxVolume = 6.0f; // dB the editor offers
inline constexpr float asSungRing = -50.0f;                  // where the ring slider reads "as sung"

/** The volume slider's text: "+" above 0.05, one decimal, " dB". */
juce::String volumeText (double value);
/** The ring slider's text: "as sung" below 0, else whole milliseconds. */
juce::String ringText (double value);
/** The word a change reports: the text trimmed, up to its first space. */
juce::String sentWord (const juce::String& text);
/** The ring-on time a change reports: -1 (as sung) below 0, else the value. */
float sentRing (double value);

struct WordEditorLayout
{
    juce::Rectangle<int> word, volume, ring;
};
/** Where the field and the two sliders go in a width by height editor; the sliders leave their
    captions 78 px on the left. A small editor shrinks its last rows to nothing. */
WordEditorLayout wordEditorLayout (int width, int height);

class WordEditor : public juce::Component
{
public:
    using Change = std::function<void (juce::String, float, float)>;

    /** The note's word, gain (dB) and ring-on time (ms, -1 as sung); onChange gets every change. */
    WordEditor (const juce::String& word, float gain, float ring, Change onChange);
    ~WordEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reports the word, the gain and the ring-on time through onChange. */
    void send();

    juce::TextEditor wordField;
    juce::Slider volumeSlider, ringSlider;
    Change onChange;
};
} // namespace sv::ui::drawsing
