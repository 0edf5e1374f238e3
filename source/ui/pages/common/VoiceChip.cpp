#include "ui/pages/common/VoiceChip.h"

namespace sv::voice
{
juce::String defaultVoice (const juce::StringArray& voices, const juce::String& first, const juce::String& second)
{
    if (voices.contains (first))
        return first;
    if (voices.contains (second))
        return second;
    return voices.isEmpty() ? juce::String() : voices[0];
}
} // namespace sv::voice

namespace sv::ai
{
VoiceChip::VoiceChip (sv::ui::PageContext& c, const sv::ui::Theme*& t, juce::ComboBox& box) : context (c), theme (t), voiceBox (box)
{
    startTimer (250);
}

VoiceChip::~VoiceChip()
{
    stopTimer();
}

void VoiceChip::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, shownVoice.isEmpty() ? "VoiceChip" : "VoiceChip: " + shownVoice);
}

void VoiceChip::timerCallback()
{
    if (voiceBox.getText() == shownVoice)
        return;
    shownVoice = voiceBox.getText();
    repaint();
}
} // namespace sv::ai
