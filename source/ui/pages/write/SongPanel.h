#pragma once

// The WRITE page's upper half: the reference card, the describe-it box with the write button, the
// settings card (key, tempo, sounds, playing along, a new key, the length) and the style chips. The
// write button turns all of it into one write request for the song job. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/write/CardBackdrop.h"
#include "ui/pages/write/SongMenuRules.h"
#include "ui/pages/write/StoragePanel.h"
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
    /** A click outside the child widgets: the library line's links (SCAN, SOURCES, SONGS, ADD
        FOLDER, in that order) and then the reference card. */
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

    // The song menu and the storage panel.
    /** Reads the recent songs on a counted worker and shows the song menu from the posted result. */
    void songsClicked();
    /** The song menu over recent (shown asynchronously); lastMenu keeps what it showed. */
    void showSongMenu (std::vector<sv::ui::write::RecentSong> recent);
    /** A menu result, with the recent list the menu showed. */
    void songMenuChosen (int id, const std::vector<sv::ui::write::RecentSong>& recent);
    /** Appends folder to "sample-folders.txt" on a worker, then rescans the library (always). */
    void addSampleFolder (const juce::File& folder);
    /** The storage panel over the editor, replacing any open one. */
    void openStoragePanel();

    /** Runs a file chooser and hands its result (empty when cancelled) to done. Replaceable, so a
        test answers for the user. */
    using ChooserRun = std::function<void (const juce::String& title, const juce::File& start, const juce::String& filter, int flags,
                                           std::function<void (const juce::File&)> done)>;
    ChooserRun runChooser;
    /** Shows the song menu and hands the chosen id (0: dismissed) to done. Replaceable as above. */
    std::function<void (juce::PopupMenu menu, std::function<void (int)> done)> runMenu;
    std::unique_ptr<juce::FileChooser> chooser; // the one pending chooser
    std::unique_ptr<StoragePanel> storagePanel;
    sv::ui::write::SongMenuModel lastMenu;
    int menusShown = 0;

private:
    void referenceClicked (juce::Point<int> at);
    void renameClicked();
    void setUpPrompt();
    void layOutSettings();
    void paintReferenceCard (juce::Graphics& g, const sv::song::job::Status& status);
    void paintSettingsCard (juce::Graphics& g, const sv::song::job::Status& status);
};
