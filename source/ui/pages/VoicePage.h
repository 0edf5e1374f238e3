#pragma once

// The "Create with AI" page (page 4, tab 2): words, a stretch of the song, a voice and a style sent
// to the voice helper. A stand-in so far: it keeps the snapshot and the song texts the editor gives
// it, paints its name and records the calls made on it. Message thread.

#include "plugin/SkyvendaleProcessor.h"
#include "services/VoiceSnapshot.h"
#include "ui/look/Theme.h"
#include "ui/pages/CallLog.h"
#include "ui/pages/VoiceChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VoicePage : public juce::Component
{
public:
    VoicePage (SkyvendaleProcessor& processor, const sv::ui::Theme*& theme);

    /** Every poll tick while the page shows: takes the voice client's snapshot when it changed. */
    void refresh();

    /** Takes a copy of the snapshot, refills the voice chooser and updates the buttons. */
    void setSnapshot (const sv::voice::Snapshot& snapshot);

    /** Fills the section chooser (index clamped) and keeps the key and tempo texts for painting. */
    void setSong (const juce::StringArray& sectionNames, int index, const juce::String& keyText, const juce::String& tempoText);

    void paint (juce::Graphics& g) override;
    void resized() override;

    SkyvendaleProcessor& processor;
    const sv::ui::Theme*& theme;
    sv::voice::Snapshot snapshot;
    int seenSnapshot = -1;
    bool demoMode; // SV_VOICE_DEMO was set when the page was built
    juce::String keyText, tempoText;
    juce::ComboBox sectionBox, voiceBox;
    sv::ai::VoiceChip voiceChip;

    /** "Edit in Draw & sing": (take, section, words, start in the song in seconds, negative for the
        section's start, voice). Installed by the editor. */
    std::function<void (const juce::File&, int, const juce::String&, double, const juce::String&)> openInDrawSing;

    sv::ui::CallLog calls;
};
