#pragma once

// The "Generate a layer" popup over the whole editor: a new layer over a run of the song's sections,
// either a library sound that fits typed words (playing a new part on the chords or a track's notes)
// or a flipped library loop of a chosen kind. Its start stores the request and queues the edit on
// the song job in one holding of the job's lock. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/write/LayerPopupRules.h"
#include "ui/widgets/KeptImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace sv::ai
{
class LayerPopup : public juce::Component
{
public:
    /** Over the sections firstSection to firstSection + sectionCount - 1. onClose asks the owner to
        remove the popup; the popup goes on running after the call, so the owner posts the removal. */
    LayerPopup (sv::ui::PageContext& context, const sv::ui::Theme*& theme, int firstSection, int sectionCount,
                std::function<void()> onClose);
    ~LayerPopup() override;

    /** Makes button's kind the chosen one, lit alone among the kind buttons. */
    void pickKind (juce::TextButton* button);
    /** 0 "Generate sound" (a new part or a track's notes), 1 "Flip a sample". */
    void setMode (int mode);
    /** The controls in line with the mode, the strength and the library's loop counts. */
    void showType();
    /** Stores the request and queues the edit, then closes; a failure shows its sentence instead. */
    void start();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Image backdrop;       // drawn stretched behind the card; set by the owner
    juce::ComboBox notesSource; // item 1 a new part; 100 + track the notes of a track
    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    int firstSection, sectionCount;
    std::function<void()> onClose;
    std::vector<std::unique_ptr<juce::TextButton>> kindButtons;
    juce::String chosenKind;
    juce::String message;
    int mode = 0;
    int flipStrength = 2;
    juce::TextButton generateSoundButton{ "Generate sound" }, flipButton{ "Flip a sample" };
    juce::TextButton lightButton{ "Light flip" }, mediumButton{ "Medium" }, heavyButton{ "Heavy" };
    juce::TextEditor description;
    juce::TextButton generateButton{ "Generate" }, cancelButton{ "Cancel" };

    sv::ui::CallLog calls;

private:
    juce::Rectangle<int> card() const;
    /** The backdrop, the dimming, the card's shadow, fills and outline: costly, and the same until the
        size, the mode, the theme or the backdrop change. */
    void paintFrame (juce::Graphics& g);
    juce::TextButton* buttonOf (const juce::String& kindId) const;
    void setPlaceholder();

    sv::ui::KeptImage frame;
    int frameMode = -1;
    const sv::ui::Theme* frameTheme = nullptr;
    juce::ImagePixelData* frameBackdrop = nullptr;
};
} // namespace sv::ai
