/*
 * Draws a voice's picture by passing the call on to drawVoiceArt.
 */
#include "ui/pages/voice/VoiceCards.h"

#include "ui/widgets/VoiceArt.h"

namespace sv::ai
{
void VoicePicker::drawArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name)
{
    drawVoiceArt (g, r, name);
}
} // namespace sv::ai
