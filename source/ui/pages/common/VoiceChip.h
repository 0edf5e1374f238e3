#pragma once

// The "Pick a voice" chip shared by the voice pages, over a page's own voice chooser, and the rule
// for which voice a chooser shows. The chip is a stand-in so far: it paints its name and the voice
// the chooser holds. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sv::voice
{
/** first when it is one of the names, else second when it is, else the first name, else empty. */
juce::String defaultVoice (const juce::StringArray& voices, const juce::String& first, const juce::String& second);
} // namespace sv::voice

namespace sv::ai
{
class VoiceChip : public juce::Component, private juce::Timer
{
public:
    VoiceChip (sv::ui::PageContext& context, const sv::ui::Theme*& theme, juce::ComboBox& voiceBox);
    ~VoiceChip() override;

    void paint (juce::Graphics& g) override;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    juce::ComboBox& voiceBox;
    juce::String shownVoice; // the chooser's text as the timer last saw it

    sv::ui::CallLog calls;

private:
    void timerCallback() override;
};
} // namespace sv::ai
