#pragma once

// The studio's header: the song's key and scale boxes, the take buttons and "mix takes", the master
// target box with its line, level meter and "after" switch, and the "AI layer" button. It lies over
// the whole editor and takes no clicks itself, so its controls keep the editor's coordinates: the
// editor places them from its layout and refreshes the header from the poll. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/studio/TakesMenu.h"
#include "ui/widgets/MeterBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace sv::ui::studio
{
class StudioHeader : public sv::ui::pages::Page
{
public:
    StudioHeader (PageContext& context, const Theme*& theme);
    ~StudioHeader() override;

    /** The page switch: the key, scale and master controls show on the studio only, "after" only
        while a master target is set. */
    void shown (bool onStudio) override;

    /** The master section for one tick on the studio: its line, meter, "after" switch, and the box
        back at "off" when a new song switched mastering off. */
    void refresh (const Tick& tick) override;

    /** The take buttons and "mix takes" for the page shown and the tick's takes (every page). */
    void refreshTakes (sv::ui::Page page, const Tick& tick);

    /** What the last refresh read: the mix pill's name and the output's peaks. */
    const juce::String& mixPillText() const noexcept { return mixPill; }
    OutputPeaks lastPeaks() const noexcept { return peaks; }

    // The controls' actions.
    /** A take button: opens that take unless it is the open one. */
    void listenToTake (int take);
    /** "mix takes": reads the other takes' parts on a worker and shows the menu when they are read;
        a click while they are read does nothing. */
    void mixTakes();
    /** The menu read on a worker, shown while the button shows; mixTakesModel keeps the last one. */
    void showMixTakes (takes::Model model);
    /** A closed "mix takes" menu: result of model queues its pick as a take edit. */
    void mixTakesChosen (int result, const takes::Model& model);
    /** The master box: a target masters (the box goes back when that is refused), "off" stops. */
    void masterTargetChanged();
    /** "after": between the master and the mix before it. */
    void toggleMasterCompare();

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    const Theme*& theme;
    juce::ComboBox keyBox, scaleBox;
    juce::TextButton aiLayerButton{ "AI layer" };
    juce::ComboBox masterBox;
    juce::TextButton afterButton{ "after" };
    juce::Label masterLabel;
    MeterPair masterMeter;
    std::array<juce::TextButton, 3> takeButtons;
    juce::TextButton mixTakesButton{ "mix takes" };
    std::unique_ptr<ComboAttachment> keyBoxAttachment, scaleBoxAttachment;
    takes::Model mixTakesModel;
    bool mixTakesReading = false; // the other takes' files are being read: clicks do nothing
    int masterResetSeen = 0;

private:
    juce::String mixPill{ "drag mix" };
    OutputPeaks peaks;
    std::shared_ptr<bool> life = std::make_shared<bool> (true); // gone with the header: a late "mix takes" read is dropped

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioHeader)
};
} // namespace sv::ui::studio
