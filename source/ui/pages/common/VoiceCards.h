#pragma once

// The voice cards: the overlay over the whole editor where the user picks the singing voice from a
// page's voice chooser, hides voices, gives them pictures and adds new ones from recordings. It lists
// the chooser's items, shows its text as the chosen voice and chooses by selecting an item; its
// owner (the chip) deletes it after onClose, never inside it. Message thread.

#include "song/render/VoiceVariants.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/common/VoiceCardsRules.h"
#include "ui/widgets/KeptImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sv::ai
{
class VoicePicker : public juce::Component
{
public:
    using About = cards::About;

    VoicePicker (sv::ui::PageContext& context, const sv::ui::Theme*& theme, juce::ComboBox& voiceBox, std::function<void()> onClose);
    ~VoicePicker() override;

    /** The chooser's voices that pass hiding, the tab and the search, in chooser order. */
    std::vector<juce::String> shownVoices() const;
    /** A voice's display name and description. */
    static About about (const juce::String& name);
    /** Selects the voice's item (the owner's change handler runs), stores it as "voice"; stays open. */
    void choose (const juce::String& name);
    /** Marks the current tab's button. */
    void showTabs();
    /** Makes five voices from a recording on a counted worker, beside its mono copy in the app
        folder's "voices", and sends them all to the voice helper, even once the cards have closed. */
    void makeVariants (const juce::File& recording);

    /** Paints the voice's picture into r (the built-in portrait, the user's picture or generated
        art), clipped to rounded corners; leaves g as it found it. */
    static void drawArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the card menu and the file dialogs hand back, once they know the overlay is still there.
    void menuChosen (const juce::String& name, int item);
    void pictureChosen (const juce::String& name, const juce::File& picture);
    void recordingChosen (const juce::File& recording, bool make);
    /** The voices' worker is done (made holds only the files written), while the cards are open. */
    void variantsMade (const sv::song::variants::Made& made);

    /** The app folder's "voice pictures". */
    static juce::File picturesFolder();

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    juce::ComboBox& voiceBox;
    std::function<void()> onClose;
    juce::TextEditor search;
    juce::TextButton allTab{ "All voices" }, madeTab{ "Made from yours" }, recordingsTab{ "Recordings" };
    juce::TextButton makeButton{ "Make voices from a recording..." }, addButton{ "Add a recording..." };
    juce::TextButton closeButton{ "Close" };
    int tab = cards::allVoices;
    float scroll = 0.0f;                                                // pixels the grid is scrolled down
    int hover = -1;                                                     // the hovered voice's index in the shown list
    std::vector<std::pair<juce::Rectangle<float>, juce::String>> cards; // those the last paint drew
    juce::String status;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void openMenu (const juce::String& name);
    void openRecordingDialog (bool make);
    juce::StringArray items() const;
    /** The card under p in the last paint's cards, or null. */
    const juce::String* cardAt (juce::Point<float> p) const;

    /** The darkened window, the panel with its shadow and outline, and the title. */
    void paintBackdrop (juce::Graphics& g);

    cards::Layout shape;
    juce::Image shadow; // the panel's blurred shadow, in points, for the area shadowFor
    juce::Rectangle<int> shadowFor;
    sv::ui::KeptImage backdrop; // what paintBackdrop drew, for the size and theme it was drawn for
    const sv::ui::Theme* backdropTheme = nullptr;
};
} // namespace sv::ai
