#pragma once

// The guided tour: an overlay over the whole editor that dims all but one highlighted rectangle and
// shows a card with the step's counter, title, body, dots and "back" / "next". Each step first shows
// its page, then asks for its rectangle, so the highlight follows the live layout. Message thread.

#include "ui/pages/common/PageIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class Tour : public juce::Component
{
public:
    struct Step
    {
        std::optional<sv::ui::Page> page;             // none leaves the page alone
        std::function<juce::Rectangle<int>()> target; // the highlight in the editor's coordinates
        juce::String title;
        juce::String body;
    };

    static constexpr int cardWidth = 460;
    static constexpr int cardHeight = 244;

    Tour (std::vector<Step> steps, std::function<void (sv::ui::Page)> onStep, std::function<void()> onDone);
    ~Tour() override;

    /** Enters step i (clamped): shows its page, reads its target, lays out, repaints, takes the focus. */
    void go (int i);

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The card for a highlight in an overlay of width by height (empty target: centred). */
    static juce::Rectangle<int> cardFor (juce::Rectangle<int> target, int width, int height);

    const std::vector<Step> steps;
    std::function<void (sv::ui::Page)> onStep;
    std::function<void()> onDone;
    int index = 0;
    juce::Rectangle<int> targetArea;
    juce::TextButton back{ "back" };
    juce::TextButton next{ "next" };

private:
    bool lastStep() const { return index + 1 >= (int) steps.size(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tour)
};

namespace sv::ui
{
/** Where the tour's highlights come from, each read when its step is entered, in the editor's
    coordinates. */
struct TourTargets
{
    std::function<juce::Rectangle<int>()> optionsColumn; // the write panel's options column
    std::function<juce::Rectangle<int>()> referenceArea; // the write panel's reference area
    std::function<juce::Rectangle<int>()> studioArea;
    std::function<juce::Rectangle<int>()> studioView;
    std::function<juce::Rectangle<int>()> trackEditor;
    std::function<juce::Rectangle<int>()> soundPanelArea;
    std::function<juce::Rectangle<int>()> helpDot; // the header's "?"
};

/** The ten steps of the editor's tour. */
std::vector<Tour::Step> tourSteps (const TourTargets& targets);
} // namespace sv::ui
