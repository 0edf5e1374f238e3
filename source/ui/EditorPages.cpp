// The editor's page switch, the studio dock's choice, the voice features' switch and the theme.

#include "ui/SkyvendaleEditor.h"

#include "ui/VoiceFeatures.h"

#include <cstdlib>

namespace
{
constexpr int masterTrack = 1000; // the master chain in the effects rack

} // namespace

bool SkyvendaleEditor::voiceOn() const
{
    return sv::ui::voiceFeaturesOn();
}

void SkyvendaleEditor::setPage (int p)
{
    // 1.
    page = p == 2 ? 1 : p;

    // 2. Sounds of the pages left behind.
    if (page != 1)
        trackEditor.drumGrid.stopLoop();
    processor.soundPageShown = page == 3;
    if (page != 3)
        if (auto* play = processor.parameters.getParameter ("play"); play != nullptr && play->getValue() > 0.5f)
        {
            play->beginChangeGesture();
            play->setValueNotifyingHost (0.0f);
            play->endChangeGesture();
        }

    // 3. The studio and its dock (showDock, run by resized, applies the folded dock and the tab).
    const auto songOpen = [this] { return processor.song.getStatus().songOpen; };
    const bool studioShown = songOpen() && page == 1;
    trackEditor.setVisible (studioShown && dockTab != 1);
    dockTabs.setVisible (studioShown);
    effectsButton.setVisible (studioShown);
    exportButton.setVisible (studioShown);
    browser.setVisible (studioShown && browserOpen);
    if (page != 1)
        rack.setVisible (false);

    // 4-5. The vocals page and its tabs.
    const bool voice = voiceOn();
    if (!voice)
        vocalTab = 0;
    const bool voiceDemo = std::getenv ("SV_VOICE_DEMO") != nullptr;
    const bool onVocals = page == 4;
    vocalTabs.setVisible (onVocals && voice);
    vocalsHub.setVisible (onVocals && vocalTab == 0);
    drawSing.setVisible (onVocals && vocalTab == 1);
    voicePage.setVisible (onVocals && vocalTab == 2);
    const bool drawSingShown = onVocals && vocalTab == 1;
    const bool voicePageShown = onVocals && vocalTab == 2;
    if (!voiceDemo)
        processor.voice.setPollWanted (voicePageShown);

    // 6. Leaving Draw & sing drops its render request and the guide melody; the previews stop
    // unless the voice page plays them.
    if (!drawSingShown)
    {
        drawSing.renderKey.clear();
        processor.previews.setGuideOn (false);
    }
    if (!voicePageShown)
        processor.previews.stop();

    // 7. The grains page.
    const bool grainsShown = page == 5;
    grainsPage.setVisible (grainsShown);
    if (grainsShown != grainsPage.shown)
    {
        grainsPage.shown = grainsShown;
        processor.grainsPageShown = grainsShown;
        if (grainsShown)
        {
            grainsPage.startTimer (33);
            grainsPage.syncControls();
            if (grainsPage.isShowing())
                grainsPage.grabKeyboardFocus();
        }
        else
        {
            grainsPage.stopTimer();
            for (const auto note : grainsPage.heldNotes)
                processor.grains.queueNote (note, 0.0f, false);
            grainsPage.heldNotes.clear();
            if (grainsPage.holding)
            {
                grainsPage.holding = false;
                processor.grains.queueNote (60, 0.85f, false);
            }
            grainsPage.syncControls();
        }
    }

    // 8. The studio header.
    const bool onStudio = page == 1;
    for (auto* c : std::initializer_list<juce::Component*>{ &keyBox, &scaleBox, &masterBox, &masterLabel, &masterMeter })
        c->setVisible (onStudio);
    afterButton.setVisible (onStudio && processor.masterPreset.load() >= 0);

    // 9. Page contents.
    songPanel.setVisible (page == 0);
    songView.setVisible (page == 0 || page == 1);
    studio.setVisible (onStudio && songOpen());
    for (auto& pill : pills)
        pill.setVisible (page == 0);
    for (size_t i = 1; i < helpDots.size(); ++i)
        helpDots[i].setVisible (page == 0);
    if (songView.inStudio != onStudio)
    {
        songView.inStudio = onStudio;
        songView.resized();
        songView.repaint();
    }

    // 10. The sound page.
    for (auto* c : std::initializer_list<juce::Component*>{ &soundKeys, &presetBrowser, &loadSampleButton, &oneShotButton, &chopVocalButton,
                                                            &inMeter, &keyMode, &dragNotes, &grainView })
        c->setVisible (page == 3);
    for (auto* stepper : { keyStepper.get(), scaleStepper.get() })
        if (stepper != nullptr)
            stepper->setVisible (page == 3);
    for (auto& knob : knobs)
        knob->setVisible (page == 3);

    // 11.
    playButton.setVisible (page == 0 || page == 1 || page == 3);
    recordButton.setVisible (onStudio && songOpen());

    // 12.
    resized();
    repaint();
}

void SkyvendaleEditor::showDock()
{
    const bool dockShown = page == 1 && processor.song.getStatus().songOpen && !dockHidden;
    const bool effectsShown = dockShown && dockTab == 1;
    trackEditor.setVisible (dockShown && !effectsShown);
    rack.setVisible (effectsShown);
    if (!effectsShown)
        return;
    const int track = masterInDock ? masterTrack : trackEditor.track;
    if (track != rack.track)
    {
        rack.track = track;
        rack.scrollX = 0.0f;
        rack.repaint();
    }
    rack.setBounds (trackEditor.getBounds());
}

void SkyvendaleEditor::applyTheme()
{
    lookAndFeel.applyTheme (processor.theme.load());
    const auto& theme = *lookAndFeel.theme;
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, theme.inset);
    lookAndFeel.setColour (juce::ComboBox::textColourId, theme.text);
    lookAndFeel.setColour (juce::ComboBox::outlineColourId, theme.line);
    lookAndFeel.setColour (juce::ComboBox::arrowColourId, theme.textDim);
    lookAndFeel.applyThemeColours();

    auto& prompt = songPanel.prompt;
    prompt.setColour (juce::TextEditor::textColourId, theme.text);
    prompt.setColour (juce::CaretComponent::caretColourId, theme.accent);
    prompt.setColour (juce::TextEditor::highlightColourId, theme.accent.withAlpha ((juce::uint8) 0x59));
    prompt.applyColourToAllText (theme.text);
    prompt.setTextToShowWhenEmpty ("Describe it: dark trap in F minor with piano and flute", theme.textDim);

    for (auto* child : getChildren())
        child->repaint();
    repaint();
}
