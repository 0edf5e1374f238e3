#pragma once

// The effects browser, which lists the effects to drag onto a track or double-click onto the open one
// (the studio dock's rack, which takes them, is in Rack.h). It reaches the chains only through its
// PageContext. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/effects/EffectsRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sv::fx
{
class Browser : public juce::Component, public juce::TooltipClient
{
public:
    Browser (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~Browser() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    /** The tip of the entry under a pointer at screenPosition (desktop coordinates); empty off them. */
    juce::String tooltipAt (juce::Point<float> screenPosition) const;

    /** Entry i's place in the browser. */
    juce::Rectangle<float> itemRect (int i) const;

    /** A double-click on an effect: onPick gets its id. */
    void pick (const juce::String& effectId);

    /** Called with the id of a double-clicked effect; the context's browser pick until replaced. */
    std::function<void (const juce::String&)> onPick;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    int hoverIndex = -1; // the entry under the mouse
    int pressIndex = -1; // the entry the press began on
    bool dragging = false;

    /** The image a drag of entry carries: its name on an accent pill. */
    juce::Image dragImage (int entry) const;

protected:
    /** Starts the drag through container; tests record it instead. */
    virtual void startDrag (juce::DragAndDropContainer& container, const juce::String& description, const juce::Image& image);

private:
    void paintList (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Browser)
};

} // namespace sv::fx
