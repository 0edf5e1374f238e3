#include "ui/pages/voice/VoicePage.h"

#include <algorithm>

VoicePage::VoicePage (sv::ui::PageContext& c, const sv::ui::Theme*& t)
    : Page (c), theme (t), demoMode (std::getenv ("SV_VOICE_DEMO") != nullptr), voiceChip (c, t, voiceBox)
{
    addAndMakeVisible (sectionBox);
    addAndMakeVisible (voiceChip);
    addChildComponent (voiceBox);
}

void VoicePage::refresh (const sv::ui::Tick&)
{
    calls.add ("refresh");
}

void VoicePage::openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice)
{
    context.navigator().openInDrawSing (take, section, words, seconds, voice);
}

void VoicePage::setSnapshot (const sv::voice::Snapshot& s)
{
    calls.add ("setSnapshot", s.connected, s.voices, s.counter);
    snapshot = s;
    juce::StringArray names;
    for (const auto& v : s.voices)
        if (!v.endsWith (".prompt"))
            names.add (v);
    const auto chosen = sv::voice::defaultVoice (names, voiceBox.getText(), {});
    voiceBox.clear (juce::dontSendNotification);
    voiceBox.addItemList (names, 1);
    voiceBox.setText (chosen, juce::dontSendNotification);
    repaint();
}

void VoicePage::setSong (const juce::StringArray& sectionNames, int index, const juce::String& key, const juce::String& tempo)
{
    calls.add ("setSong", sectionNames, index, key, tempo);
    sectionBox.clear (juce::dontSendNotification);
    sectionBox.addItemList (sectionNames, 1);
    if (!sectionNames.isEmpty())
        sectionBox.setSelectedItemIndex (std::clamp (index, 0, sectionNames.size() - 1), juce::dontSendNotification);
    keyText = key;
    tempoText = tempo;
    repaint();
}

void VoicePage::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "VoicePage");
}

void VoicePage::resized()
{
    auto area = getLocalBounds().reduced (20);
    voiceChip.setBounds (area.removeFromTop (58).removeFromLeft (286));
    sectionBox.setBounds (area.removeFromTop (36).removeFromLeft (286));
    calls.add ("resized", getWidth(), getHeight());
}
