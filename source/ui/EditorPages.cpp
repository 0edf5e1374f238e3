// The editor's page switch, the studio dock's choice, the voice features' switch and the theme.

#include "ui/SkyvendaleEditor.h"

#include "ui/VoiceFeatures.h"

#include <cstdlib>

using sv::ui::Page;
using sv::ui::VocalTab;

bool SkyvendaleEditor::voiceOn() const
{
    return sv::ui::voiceFeaturesOn();
}

void SkyvendaleEditor::setPage (Page p)
{
    // 1.
    page = p;

    // 2. Sounds of the pages left behind.
    if (page != Page::studio)
        dock.trackEditor.drumGrid.stopLoop();
    processor.pads.setSoundPageShown (page == Page::sound);
    if (page != Page::sound)
        if (auto* play = processor.parameters.getParameter ("play"); play != nullptr && play->getValue() > 0.5f)
        {
            play->beginChangeGesture();
            play->setValueNotifyingHost (0.0f);
            play->endChangeGesture();
        }

    // 3. The studio and its dock (showDock, run by resized, applies the folded dock and the tab).
    const auto songOpen = [this] { return processor.song.getStatus().songOpen; };
    const bool studioShown = songOpen() && page == Page::studio;
    dock.showOn (page == Page::studio, studioShown);

    // 4-5. The vocals page and its tabs.
    const bool voiceDemo = std::getenv ("SV_VOICE_DEMO") != nullptr;
    const bool onVocals = page == Page::vocals;
    vocals.shown (onVocals);
    const bool drawSingWasShown = drawSing.isVisible();
    drawSing.setVisible (onVocals && vocals.tab == VocalTab::drawSing);
    voicePage.setVisible (onVocals && vocals.tab == VocalTab::createWithAi);
    const bool drawSingShown = onVocals && vocals.tab == VocalTab::drawSing;
    const bool voicePageShown = onVocals && vocals.tab == VocalTab::createWithAi;
    if (!voiceDemo)
        processor.voice.setPollWanted (voicePageShown);

    // 6. Leaving Draw & sing drops its render request and the guide melody; the previews stop
    // unless the voice page plays them.
    if (!drawSingShown)
    {
        drawSing.renderKey.clear();
        processor.previews.setGuideOn (false);
        if (drawSingWasShown)
            pageContext.releaseSilencedTrack(); // its re-render no longer stands in for the drawn track
    }
    if (!voicePageShown)
        pageContext.stopPreviews();

    // 7. The grains page.
    const bool grainsShown = page == Page::grains;
    grainsPage.setVisible (grainsShown);
    if (grainsShown != grainsPage.onScreen)
        processor.sounds.setGrainsPageShown (grainsShown);
    grainsPage.shown (grainsShown);

    // 8. The studio header.
    const bool onStudio = page == Page::studio;
    studioHeader.shown (onStudio);

    // 9. Page contents.
    write.showOn (page);
    studio.setVisible (onStudio && songOpen());
    handOff.shown (page == Page::write);

    // 10. The sound page.
    soundPage.shown (page == Page::sound);
    grainView.setVisible (page == Page::sound);

    // 11.
    playButton.setVisible (page == Page::write || page == Page::studio || page == Page::sound);
    recordButton.setVisible (onStudio && songOpen());

    // 12.
    resized();
    repaint();
}

void SkyvendaleEditor::showDock()
{
    dock.show (page == Page::studio && processor.song.getStatus().songOpen && !splitter.dockHidden);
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

    auto& prompt = write.songPanel.prompt;
    prompt.setColour (juce::TextEditor::textColourId, theme.text);
    prompt.setColour (juce::CaretComponent::caretColourId, theme.accent);
    prompt.setColour (juce::TextEditor::highlightColourId, theme.accent.withAlpha ((juce::uint8) 0x59));
    prompt.applyColourToAllText (theme.text);

    for (auto* child : getChildren())
        child->repaint();
    repaint();
}
