/*
 * Edits one note's word, volume and ring-on time and hands the result to a callback. The
 * constructor loads the values into the controls before it hooks up their change handlers, so
 * opening the editor reports nothing. From then on a change in any control runs send(), which
 * reads all three, cleans the word and the ring time and passes them on together. The layout is
 * worked out from the size alone, and paint() takes the caption positions from the sliders it
 * placed.
 */
#include "ui/pages/drawsing/DrawSingWordEditor.h"

#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::drawsing
{
namespace
{
    constexpr int margin = 12, top = 10, captionWidth = 78, captionTextWidth = 76; // the caption leaves 2 px before its slider
    constexpr int fieldHeight = 30, rowHeight = 30, fieldGap = 12, rowGap = 8;

    void styleSlider (juce::Slider& slider, double low, double high, double value, double reset)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        // The range must be set before the value, because a slider clamps its value to the range
        // it has: -12 dB would otherwise land on the default range's 0.
        slider.setRange (low, high, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 22);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffb9a4ff));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff7c5cff));
        slider.setDoubleClickReturnValue (true, reset, juce::ModifierKeys::altModifier);
    }
} // namespace

juce::String volumeText (double value)
{
    // Up to 0.05 there is no plus sign, so 0.03 reads "0.0 dB" and not "+0.0 dB".
    return (value > 0.05 ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String ringText (double value)
{
    return value < 0.0 ? juce::String ("as sung") : juce::String (juce::roundToInt (value)) + " ms";
}

juce::String sentWord (const juce::String& text)
{
    // Trimmed first, or a leading space would leave an empty word: " my love" gives "my". Spaces
    // alone do give an empty word, which applyWordEdit takes as no change.
    return text.trim().upToFirstOccurrenceOf (" ", false, false);
}

float sentRing (double value)
{
    // The slider's whole stretch below 0 means one thing, so -50 and -20 both become -1, while 0
    // stays a real 0 ms.
    return value < 0.0 ? -1.0f : (float) value;
}

WordEditorLayout wordEditorLayout (int width, int height)
{
    const int innerWidth = std::max (0, width - 2 * margin);
    int left = std::max (0, height - 2 * top);
    // Hands out height from the top down, so the order of the calls decides which rows survive. At
    // height 80 there are 60 px: the word gets 30, the gap 12, the volume 18 and the ring row 0.
    const auto take = [&left] (int wanted)
    {
        const int got = std::min (left, wanted);
        left -= got;
        return got;
    };

    WordEditorLayout l;
    int y = top;
    l.word = { margin, y, innerWidth, take (fieldHeight) };
    y = l.word.getBottom() + take (fieldGap);
    const int caption = std::min (innerWidth, captionWidth);
    l.volume = { margin + caption, y, innerWidth - caption, take (rowHeight) };
    y = l.volume.getBottom() + take (rowGap);
    l.ring = { margin + caption, y, innerWidth - caption, take (rowHeight) };
    return l;
}

WordEditor::WordEditor (const juce::String& word, float gain, float ring, Change change) : onChange (std::move (change))
{
    wordField.setText (word, false);
    wordField.setFont (sv::ui::font (15.0f, sv::ui::medium, 0.0f));
    wordField.moveCaretToEnd();
    wordField.onTextChange = [this] { send(); };
    addAndMakeVisible (wordField);

    styleSlider (volumeSlider, minVolume, maxVolume, gain, 0.0);
    volumeSlider.textFromValueFunction = [] (double v) { return volumeText (v); };
    // A note's -1 is moved to the slider's low end at -50, which is also where a double click
    // returns it.
    styleSlider (ringSlider, asSungRing, 1500.0, ring < 0.0f ? asSungRing : ring, asSungRing);
    ringSlider.textFromValueFunction = [] (double v) { return ringText (v); };
    // Typing the shown text back must not read "as sung" as 0 ms.
    ringSlider.valueFromTextFunction = [] (const juce::String& text)
    { return text.containsIgnoreCase ("sung") ? (double) asSungRing : text.retainCharacters ("0123456789.-").getDoubleValue(); };
    for (auto* slider : { &volumeSlider, &ringSlider })
    {
        slider->updateText(); // the value texts above, not the slider's own
        slider->onValueChange = [this] { send(); };
        addAndMakeVisible (*slider);
    }
    // Setting the size calls resized(), which places the controls.
    setSize (320, 150);
}

WordEditor::~WordEditor() = default;

void WordEditor::send()
{
    if (onChange)
        onChange (sentWord (wordField.getText()), (float) volumeSlider.getValue(), sentRing (ringSlider.getValue()));
}

void WordEditor::paint (juce::Graphics& g)
{
    g.setFont (sv::ui::mono (9.5f, true, 0.12f));
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    const std::pair<const char*, const juce::Slider*> captions[] = { { "VOLUME", &volumeSlider }, { "RINGS ON", &ringSlider } };
    for (const auto& [text, slider] : captions)
        g.drawText (text, juce::Rectangle<int> (margin, slider->getY(), captionTextWidth, slider->getHeight()),
                    juce::Justification::centredLeft, false);
}

void WordEditor::resized()
{
    const auto l = wordEditorLayout (getWidth(), getHeight());
    wordField.setBounds (l.word);
    volumeSlider.setBounds (l.volume);
    ringSlider.setBounds (l.ring);
}
} // namespace sv::ui::drawsing
