#include "ui/SkyvendaleEditor.h"

#include "plugin/SkyvendaleProcessor.h"
#include "ui/demo/DemoStart.h"

SkyvendaleEditor::SkyvendaleEditor (SkyvendaleProcessor& owner) : juce::AudioProcessorEditor (owner), processor (owner)
{
    lookAndFeel.install (*this);
    lookAndFeel.applyTheme (processor.theme.load());
    title.setText ("Brakkensol", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (28.0f));
    addAndMakeVisible (title);
    message.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (message);

    // Workers post their messages to the message thread, which is where this runs.
    processor.onMessage = [this] (const juce::String& text) { message.setText (text, juce::dontSendNotification); };
    setSize (640, 400);
    sv::demo::scheduleDemo (*this, director);
}

SkyvendaleEditor::~SkyvendaleEditor()
{
    director.reset();
    processor.onMessage = nullptr;
    lookAndFeel.uninstall (*this);
}

void SkyvendaleEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d2430));
}

void SkyvendaleEditor::resized()
{
    auto area = getLocalBounds().reduced (20);
    title.setBounds (area.removeFromTop (area.getHeight() / 2));
    message.setBounds (area.removeFromTop (40));
}
