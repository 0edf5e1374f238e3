#pragma once

// The popup that adds an instrument played by the AI over a run of sections, over the whole editor.
// A stand-in so far: it holds the backdrop, the source box and the mode the editor sets, closes on a
// press outside its card, paints its name and records the calls made on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sv::ai
{
class LayerPopup : public juce::Component
{
public:
    /** Over the sections firstSection to firstSection + sectionCount - 1. onClose asks the owner to
        remove the popup; the popup goes on running after the call, so the owner posts the removal. */
    LayerPopup (sv::ui::PageContext& context, const sv::ui::Theme*& theme, int firstSection, int sectionCount,
                std::function<void()> onClose);

    /** 0 "Generate sound" (a new part or a track's notes), 1 the other mode. */
    void setMode (int mode);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Image backdrop;       // drawn stretched behind the card; set by the owner
    juce::ComboBox notesSource; // item 1 a new part; 100 + track the notes of a track
    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    int firstSection, sectionCount;
    std::function<void()> onClose;
    int mode = 0;

    sv::ui::CallLog calls;

private:
    juce::Rectangle<int> card() const;
};
} // namespace sv::ai
