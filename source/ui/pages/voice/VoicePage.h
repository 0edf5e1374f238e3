#pragma once

// The "Create with AI" page (page 4, tab 2): words, a stretch of the song, a voice and a style sent
// to the voice helper. A stand-in so far: it keeps the snapshot and the song texts the editor gives
// it, paints its name and records the calls made on it. Message thread.

#include "services/VoiceSnapshot.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VoicePage : public sv::ui::pages::Page
{
public:
    VoicePage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** Every poll tick while the page shows: takes the voice client's snapshot when it changed. */
    void refresh (const sv::ui::Tick& tick) override;

    /** Takes a copy of the snapshot, refills the voice chooser when the offered voices changed
        (keeping the choice, else the saved "voice", else the first), updates the buttons and lays
        the page out again. */
    void setSnapshot (const sv::voice::Snapshot& snapshot);
    /** The buttons' visibility, state and texts from the page's state and snapshot (none yet). */
    void refreshButtons();

    /** Fills the section chooser (index clamped) and keeps the key and tempo texts for painting. */
    void setSong (const juce::StringArray& sectionNames, int index, const juce::String& keyText, const juce::String& tempoText);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const sv::ui::Theme*& theme;
    sv::voice::Snapshot snapshot;
    int seenSnapshot = -1;
    bool demoMode; // SV_VOICE_DEMO was set when the page was built
    juce::String keyText, tempoText;
    juce::ComboBox sectionBox, voiceBox;
    sv::ai::VoiceChip voiceChip;

    /** "Edit in Draw & sing": the take, the section, the words, the start in the song in seconds
        (negative for the section's start) and the voice. */
    void openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice);

    sv::ui::CallLog calls;
};
