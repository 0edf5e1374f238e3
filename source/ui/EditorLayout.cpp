// The editor's layout, its header tabs and the studio split.

#include "ui/EditorLayoutRules.h"
#include "ui/EditorSettings.h"
#include "ui/SkyvendaleEditor.h"

namespace ly = sv::ui::layout;

// Collects the page, dock and split state into one input, has the layout rules compute every
// rectangle, then hands them out. mouseDrag and mouseDoubleClick also call it directly, because
// they change the split without changing the editor's size.
void SkyvendaleEditor::resized()
{
    ly::Input in;
    in.width = getWidth();
    in.height = getHeight();
    in.page = page;
    in.browserOpen = dock.browserOpen;
    // The page switch shows the studio view exactly when a song is open on the studio page.
    in.songOpen = studio.isVisible();
    in.dockHidden = splitter.dockHidden;
    in.dockWantsRoom = dock.dockWantsRoom;
    in.userSized = splitter.userSized;
    in.studioSplit = splitter.studioSplit;
    in.voiceOn = voiceOn();
    const auto l = ly::compute (in);

    // 1.
    themeDots.setBounds (l.themeDots);
    tourDot.setBounds (l.headerHelpDot);
    if (tour != nullptr)
        tour->setBounds (l.overlay);
    dock.sourcesPanel.setBounds (l.overlay);
    write.setBounds (getLocalBounds());
    write.songPanel.setBounds (l.songPanel);
    dock.setBounds (getLocalBounds()); // its controls keep the editor's coordinates
    dock.browser.setBounds (l.browser);
    dock.browser.setVisible (l.browserShown);

    // 2.
    studioArea = l.studioArea;
    dock.dockArea = l.dockArea;

    // 3.
    write.songView.setBounds (l.songView);
    // Away from the studio page the studio, track editor, dock tabs and record button rectangles
    // stay empty, so skipping this block leaves those controls at their last studio bounds.
    if (l.studioPage)
    {
        studio.setBounds (l.studio);
        dock.trackEditor.setBounds (l.trackEditor);
        showDock();
        dock.dockTabs.setBounds (l.dockTabs);
        dock.dockTabs.setVisible (l.dockTabsShown);
        dock.effectsButton.setBounds (l.effectsButton);
        dock.exportButton.setBounds (l.exportButton);
        recordButton.setBounds (l.recordButton); // 7.
    }

    // 4, 7, 10.
    playButton.setBounds (l.playButton);

    // 5.
    handOff.setBounds (getLocalBounds());
    // The layout has exactly six pill rectangles, so the hand-off must not hold more pills than
    // that.
    for (size_t i = 0; i < handOff.pills.size(); ++i)
        handOff.pills[i].setBounds (l.pills[i]);
    // Only the position is set, so each dot keeps its own size. The loop runs over the layout's
    // three dots, so at least three help dots must exist.
    for (size_t i = 0; i < l.pillDots.size(); ++i)
        handOff.helpDots[i].setTopLeftPosition (l.pillDots[i]);

    // 6.
    auto& header = studioHeader;
    header.setBounds (getLocalBounds()); // its controls keep the editor's coordinates
    header.aiLayerButton.setBounds (l.aiLayerButton);
    header.scaleBox.setBounds (l.scaleBox);
    header.keyBox.setBounds (l.keyBox);
    header.afterButton.setBounds (l.afterButton);
    header.mixTakesButton.setBounds (l.mixTakesButton);
    for (size_t i = 0; i < header.takeButtons.size(); ++i)
        header.takeButtons[i].setBounds (l.takeButtons[i]);
    header.masterBox.setBounds (l.masterBox);
    header.masterMeter.setBounds (l.masterMeter);
    header.masterLabel.setBounds (l.masterLabel);

    // 8.
    vocals.setBounds (getLocalBounds());
    vocals.tabs.setBounds (l.vocalTabs);
    voicePage.setBounds (l.vocalPages);
    vocals.hub.setBounds (l.vocalPages);
    drawSing.setBounds (l.vocalPages);
    grainsPage.setBounds (l.grainsPage);

    // 9.
    soundPage.setBounds (getLocalBounds()); // its controls keep the editor's coordinates
    soundPage.instrumentCard = l.instrumentCard;
    soundPage.presetBrowser.setBounds (l.presetBrowser);
    soundPage.soundKeys.setBounds (l.soundKeys);
    soundPage.loadSampleButton.setBounds (l.loadSampleButton);
    soundPage.oneShotButton.setBounds (l.oneShotButton);
    soundPage.chopVocalButton.setBounds (l.chopVocalButton);
    soundPage.inMeter.setBounds (l.inMeter);
    // The pass also works while a stepper has not been made; its rectangle is then simply unused.
    if (soundPage.keyStepper != nullptr)
        soundPage.keyStepper->setBounds (l.keyStepper);
    if (soundPage.scaleStepper != nullptr)
        soundPage.scaleStepper->setBounds (l.scaleStepper);
    soundPage.keyMode.setBounds (l.keyMode);
    soundPage.sampleView.setBounds (l.sampleView);
    soundPage.dragNotes.setBounds (l.dragNotes);

    // 11.
    soundPage.mixCard = l.mixCard;
    soundPage.textureCard = l.textureCard;
    soundPage.spaceCard = l.spaceCard;
    grainView.setBounds (l.grainView);
    // Matching is by parameter id, so a rectangle without a knob is passed over, and a knob whose
    // id the layout lacks is never moved here.
    for (const auto& [id, bounds] : l.knobs)
        if (const auto found = soundPage.knobsById.find (id); found != soundPage.knobsById.end())
            found->second->setBounds (bounds);
}

void SkyvendaleEditor::mouseMove (const juce::MouseEvent& e)
{
    // A child's event carries coordinates relative to that child, which can't be compared with
    // studioArea.
    if (e.eventComponent != this)
        return;
    const bool overSplit = page == sv::ui::Page::studio && ly::inSplitZone (studioArea, e.x, e.y);
    setMouseCursor (overSplit ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

// The order decides who gets the press: the split grab comes first and ends the handling, then the
// prompt loses its focus, and only a press on the editor itself goes on to the undo chip and the
// tabs.
void SkyvendaleEditor::mouseDown (const juce::MouseEvent& e)
{
    const bool own = e.eventComponent == this;

    // 1.
    if (own && page == sv::ui::Page::studio && ly::inSplitZone (studioArea, e.x, e.y))
    {
        splitter.dragging = true;
        // Keeping the starting height lets each drag step be worked out from the press, so
        // rounding doesn't add up from one step to the next.
        splitter.atDragStart = studioArea.getHeight();
        return;
    }

    // 2. A click anywhere else, children included, ends typing in the prompt box.
    auto& prompt = write.songPanel.prompt;
    // This has to come before the return for children's events, or a click on another control
    // would leave the prompt typing.
    if (prompt.hasKeyboardFocus (true) && e.eventComponent != &prompt && !prompt.isParentOf (e.eventComponent))
        prompt.giveAwayKeyboardFocus();
    if (!own)
        return;

    // 3.
    if (undoChip.area.getWidth() > 0.0f && undoChip.area.getHeight() > 0.0f && undoChip.area.contains (e.position))
    {
        processor.song.editTrack (-1, sv::song::EditOp::undo);
        repaint();
    }

    // 4.
    if (const int tab = ly::tabAt (e.x, e.y); tab >= 0)
        if (const auto shown = ly::tabPage (tab))
            setPage (*shown);
}

// Works from the whole distance since the press: with 358 at the start and the mouse 40 pixels
// lower, the new split is 398. The direct call to resized() also refreshes studioArea, so the grab
// zone follows the line.
void SkyvendaleEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!splitter.dragging)
        return;
    const auto drag = ly::dragSplit (splitter.atDragStart, e.position.y - e.mouseDownPosition.y, getHeight());
    splitter.dockHidden = drag.dockHidden;
    // Once set, a dock that wants room no longer caps the studio's height at 232.
    splitter.userSized = true;
    splitter.studioSplit = drag.studioSplit;
    resized();
    repaint();
}

// The split is written to the settings once, at the end of the drag, not at each mouse move. The
// hidden state of the dock is not written here.
void SkyvendaleEditor::mouseUp (const juce::MouseEvent&)
{
    if (splitter.dragging)
        sv::ui::settings::set ("studioSplit", splitter.studioSplit);
    splitter.dragging = false;
}

void SkyvendaleEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || page != sv::ui::Page::studio || !ly::inSplitZone (studioArea, e.x, e.y))
        return;
    // studioSplit is left alone, so a second double-click brings the dock back at the height it
    // had before.
    splitter.dockHidden = !splitter.dockHidden;
    resized();
    repaint();
}
