#pragma once

// The "Pick a voice" chip shared by the voice pages, over a page's own voice chooser (a ComboBox whose
// items are the offered voice names, ids 1..n, and whose text is the chosen one), and the rules for
// what a chooser holds. A click opens the voice cards over the whole editor. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/common/VoiceCards.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sv::voice
{
/** first when it is one of the names, else second when it is, else the first name, else empty. */
juce::String defaultVoice (const juce::StringArray& voices, const juce::String& first, const juce::String& second);

/** The helper's voices a chooser offers: all but its prompt files (names ending ".prompt", any case). */
juce::StringArray offeredVoices (const juce::StringArray& helperVoices);

/** Fills box with voices (ids 1..n, no notification) unless it holds exactly those already, in that
    order; its text then becomes defaultVoice (voices, its previous text, saved). False when the box
    was left alone. */
bool refillVoiceBox (juce::ComboBox& box, const juce::StringArray& voices, const juce::String& saved);
} // namespace sv::voice

namespace sv::ai
{
class VoiceChip : public juce::Component, private juce::Timer
{
public:
    VoiceChip (sv::ui::PageContext& context, const sv::ui::Theme*& theme, juce::ComboBox& voiceBox);
    ~VoiceChip() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** Inside the chip: opens the cards over the editor (else the topmost parent), in front. */
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The chip as paint draws it, hovered or not. */
    void paintAs (juce::Graphics& g, bool hovered);

    /** The 250 ms poll: a chooser text that changed since the last one repaints the chip. */
    void timerCallback() override;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    juce::ComboBox& voiceBox;
    juce::String shownVoice;             // the chooser's text as the timer last saw it
    std::unique_ptr<VoicePicker> picker; // the open cards; the component tree only shows them
};
} // namespace sv::ai
