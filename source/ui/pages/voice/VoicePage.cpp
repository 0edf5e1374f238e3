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
    // Job progress changes the snapshot too: the chooser is rebuilt only when its list changed.
    sv::voice::refillVoiceBox (voiceBox, sv::voice::offeredVoices (s.voices), context.setting ("voice", juce::String()).toString());
    refreshButtons();
    resized();
    repaint();
}

void VoicePage::refreshButtons() {}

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
