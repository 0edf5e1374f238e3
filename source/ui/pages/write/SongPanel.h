#pragma once

// The WRITE page's upper half: the describe-it box, the reference area, the options and the write
// button. A stand-in so far: it builds the children the editor reaches, paints its name and records
// the calls made on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

/** Fills a key box ("Auto key", "C" ... "B") and a mode box ("Auto", "Major", "Minor"), binds them to
    "songkey" and "songmode" and makes a change re-key the open song through the song job. */
void setUpKeyBoxes (sv::ui::PageContext& context, juce::ComboBox& keyBox, juce::ComboBox& modeBox,
                    std::unique_ptr<ComboAttachment>& keyAttachment, std::unique_ptr<ComboAttachment>& modeAttachment);

/** Queues the open song's change to the key and mode the two parameters ask for; nothing without an
    open song with tracks. The change is queued even when it is the song's own key. Message thread. */
void queueSongKeyChange (sv::ui::PageContext& context);

class SongPanel : public sv::ui::pages::Page
{
public:
    SongPanel (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~SongPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor prompt;    // the one-line describe-the-song box
    juce::String autoPrompt;    // the reference description the editor last wrote into prompt
    juce::String lastReference; // the reference that description was written for
    const sv::ui::Theme*& theme;

    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    juce::TextButton writeButton{ "write a song", "write a song" };

    // Written only by the editor's poll: its last suggestion and the reference it was made for.
    juce::String lastSuggestion, suggestedFor;

    /** The sample-sources link: the panel of the packs the writer draws from. */
    void sourcesClicked();

    // In the panel's own coordinates, for the tour: the reference and prompt area, and the options
    // column whose bottom row holds the sample-folder buttons.
    juce::Rectangle<int> refArea, optionsArea;

    sv::ui::CallLog calls;
};
