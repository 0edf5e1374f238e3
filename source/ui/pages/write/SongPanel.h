#pragma once

// The WRITE page's upper half: the reference card, the describe-it box with the write button, the
// settings card (key, tempo, sounds, playing along, a new key, the length) and the style chips. The
// write button turns all of it into one write request for the song job. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/write/CardBackdrop.h"
#include "ui/widgets/ChoiceChips.h"
#include "ui/widgets/Help.h"
#include "ui/widgets/Segmented.h"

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
    /** A click outside the child widgets: the library line's SOURCES link. */
    void mouseUp (const juce::MouseEvent& e) override;

    /** The write button's action: stores the prompt, builds the request from everything the panel
        shows and hands it to the song job. */
    void write();

    /** The sample-sources link: the panel of the packs the writer draws from. */
    void sourcesClicked();

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    juce::TextEditor prompt;    // the one-line describe-the-song box
    juce::String autoPrompt;    // the reference description the editor last wrote into prompt
    juce::String lastReference; // the reference that description was written for
    const sv::ui::Theme*& theme;

    juce::ToggleButton newKeyToggle{ "New key (move away from the reference)" }; // no parameter: read by a write
    juce::ToggleButton playAlongToggle{ "Play along with my DAW" };
    juce::ToggleButton dawTempoToggle{ "Follow my DAW's tempo" };
    Segmented lengthSwitch, soundsSwitch;
    std::unique_ptr<ChoiceChips> styleChips;
    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    std::unique_ptr<ButtonAttachment> playAlongAttachment, dawTempoAttachment;
    juce::TextButton writeButton{ "write a song", "write a song" };
    bool fullSong = true;    // the length switch is not on "Sketch"
    bool threeTakes = false; // the length switch is on "3 takes"

    // The library line's links, laid out by every paint (empty before the first, so nothing is hit).
    juce::Rectangle<float> scanArea, addFolderArea, sourcesArea, songsArea;

    HelpDot tempoHelp, soundsHelp, playAlongHelp, newKeyHelp, lengthHelp;

    // Written only by the editor's poll: its last suggestion and the reference it was made for.
    juce::String lastSuggestion, suggestedFor;

    // In the panel's own coordinates: the reference card and the settings card.
    juce::Rectangle<int> leftArea, rightArea;
    sv::ui::write::CardBackdrop cardBackdrop; // the reference card's gradients, kept as an image

    int writesAsked = 0;      // how many writes the button sent
    juce::File folderAtWrite; // the open song's folder when the last one was sent

    sv::ui::CallLog calls;

private:
    void setUpPrompt();
    void layOutSettings();
    void paintReferenceCard (juce::Graphics& g, const sv::song::job::Status& status);
    void paintSettingsCard (juce::Graphics& g, const sv::song::job::Status& status);
};
