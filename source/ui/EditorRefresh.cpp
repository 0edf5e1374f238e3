// The poll's page refreshes: the studio's master section and dock, the write suggestion, the voice
// features and the "AI layer" button. Each reads the tick's status copy (polled) and sets a text, a toggle or a visibility only when it
// changes, so a steady screen is not repainted.

#include "ui/SkyvendaleEditor.h"

#include "ui/EditorRefreshRules.h"

#include <algorithm>

void SkyvendaleEditor::refreshStudioMaster()
{
    if (page != sv::ui::Page::studio)
        return;
    const int target = processor.mastering.preset();
    const bool busy = processor.mastering.isBusy();
    const auto report = !busy && target >= 0 ? processor.mastering.report() : juce::String();
    const auto texts = sv::ui::refresh::masterTexts (busy, target, processor.mastering.isOn(), report);

    if (masterLabel.getText() != texts.label)
        masterLabel.setText (texts.label, juce::dontSendNotification);
    auto& mixPill = pills[dragMixPill];
    if (mixPill.label != texts.mixPill)
    {
        mixPill.label = texts.mixPill;
        mixPill.repaint();
    }
    if (afterButton.isVisible() != texts.afterShown)
        afterButton.setVisible (texts.afterShown);

    const auto peaks = processor.mastering.takeOutputPeaks();
    const float left = peaks.left, right = peaks.right;
    masterMeter.left.tick (left);
    masterMeter.right.tick (right);
    studio.masterLevel = std::max ({ left, right, 0.82f * studio.masterLevel });
    masterMeter.repaint();

    // The processor turned mastering off itself: the box goes back to "off" without its action.
    if (const int resets = processor.housekeeping.newSongs(); resets != masterResetSeen)
    {
        masterResetSeen = resets;
        masterBox.setSelectedId (1, juce::dontSendNotification);
    }

    masterLabel.setColour (juce::Label::textColourId, lookAndFeel.theme->textDim);
    if (afterButton.getButtonText() != texts.afterText)
        afterButton.setButtonText (texts.afterText);
    afterButton.setToggleState (texts.afterOn, juce::dontSendNotification);
    if (afterButton.isEnabled() != texts.afterShown)
        afterButton.setEnabled (texts.afterShown);
}

void SkyvendaleEditor::refreshWriteSuggestion()
{
    if (page != sv::ui::Page::write && page != sv::ui::Page::studio)
        return;
    auto& panel = songPanel;
    const auto& status = polled;

    // Once per analysed reference; the user's own words are never replaced.
    if (status.hasReference && status.reference.valid && status.referenceName != panel.lastReference &&
        status.stage != sv::song::job::analysing)
    {
        panel.lastReference = status.referenceName;
        const auto typed = panel.prompt.getText().trim();
        if (typed.isEmpty() || typed == panel.autoPrompt)
        {
            const auto text = sv::ui::refresh::suggestion (status.reference);
            panel.autoPrompt = text;
            panel.prompt.setText (text, juce::dontSendNotification);
            processor.promptText = text;
        }
    }

    const bool enabled = sv::ui::refresh::writeButtonEnabled (status.stage);
    if (panel.writeButton.isEnabled() != enabled)
        panel.writeButton.setEnabled (enabled);
    const auto label = sv::ui::refresh::writeButtonText (status.songOpen);
    if (panel.writeButton.getButtonText() != label)
        panel.writeButton.setButtonText (label);
    panel.repaint();
}

void SkyvendaleEditor::refreshDock()
{
    if (page != sv::ui::Page::studio || !polled.songOpen)
        return;
    if (!trackEditor.isVisible() && !rack.isVisible() && !dockHidden)
    {
        showDock();
        dockTabs.setVisible (true);
    }

    // Another track opened: the dock leaves the master's effects for it.
    if (trackEditor.track != trackBeforeMaster)
    {
        trackBeforeMaster = trackEditor.track;
        if (masterInDock)
        {
            masterInDock = false;
            studio.repaint();
        }
    }

    if (rack.isVisible())
    {
        const int target = masterInDock ? sv::fx::masterTrack : trackEditor.track;
        if (rack.track != target)
        {
            rack.track = target;
            rack.scrollX = 0.0f;
        }
        rack.repaint();
    }

    trackEditor.refresh ({ polled, polledAt });

    // Only the part's kind is copied: the whole part view would copy its notes 30 times a second.
    const bool room = sv::ui::refresh::wantsRoom (trackEditor.dockTab, processor.song.partKind (trackEditor.track), trackEditor.bigDrums,
                                                  trackEditor.notesShown, trackEditor.bigNotes);
    if (room != dockWantsRoom)
    {
        dockWantsRoom = room;
        resized();
        repaint();
    }
}

void SkyvendaleEditor::refreshVoiceFeatures()
{
    const bool on = voiceOn();
    if (on)
        autoAdd.tick (pageContext);
    if (on && page == sv::ui::Page::studio)
        pageContext.wakeVoiceHelper(); // the studio shows the helper's layers as they come
    songView.voiceOn = on;
}

void SkyvendaleEditor::refreshAiLayerButton()
{
    if (page == sv::ui::Page::studio)
    {
        if (aiLayerButton.isVisible() != polled.songOpen)
            aiLayerButton.setVisible (polled.songOpen);
    }
    else if (aiLayerButton.isVisible())
        aiLayerButton.setVisible (false);

    const bool enabled = !songView.shape.empty() && !songView.edited && !songView.rebuilding;
    if (aiLayerButton.isEnabled() != enabled)
        aiLayerButton.setEnabled (enabled);
    const auto text =
        sv::ui::refresh::aiLayerText (sv::ui::refresh::aiLayerSections ((int) songView.picked.size(), songView.selected >= 0));
    if (aiLayerButton.getButtonText() != text)
        aiLayerButton.setButtonText (text);
}
