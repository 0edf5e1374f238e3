// The poll's page refreshes: the studio header's master section and the dock, the voice features and the
// "AI layer" button. Each reads the tick's status copy (polled) and sets a text, a toggle or a visibility only when it
// changes, so a steady screen is not repainted.

#include "ui/SkyvendaleEditor.h"

#include "ui/EditorRefreshRules.h"

#include <algorithm>

void SkyvendaleEditor::refreshStudioMaster()
{
    if (page != sv::ui::Page::studio)
        return;
    studioHeader.refresh ({ polled, polledAt });

    auto& mixPill = handOff.pills[HandOffRow::dragMixPill];
    if (mixPill.label != studioHeader.mixPillText())
    {
        mixPill.label = studioHeader.mixPillText();
        mixPill.repaint();
    }
    const auto peaks = studioHeader.lastPeaks();
    studio.masterLevel = std::max ({ peaks.left, peaks.right, 0.82f * studio.masterLevel });
}

void SkyvendaleEditor::refreshDock()
{
    if (page != sv::ui::Page::studio || !polled.songOpen)
        return;
    dock.refresh ({ polled, polledAt });
}

void SkyvendaleEditor::refreshVoiceFeatures()
{
    const bool on = voiceOn();
    if (on)
        drawSing.autoAdd.tick (pageContext);
    if (on && page == sv::ui::Page::studio)
        pageContext.wakeVoiceHelper(); // the studio shows the helper's layers as they come
    write.songView.voiceOn = on;
}

void SkyvendaleEditor::refreshAiLayerButton()
{
    auto& aiLayerButton = studioHeader.aiLayerButton;
    if (page == sv::ui::Page::studio)
    {
        if (aiLayerButton.isVisible() != polled.songOpen)
            aiLayerButton.setVisible (polled.songOpen);
    }
    else if (aiLayerButton.isVisible())
        aiLayerButton.setVisible (false);

    const bool enabled = !write.songView.shape.empty() && !write.songView.edited && !write.songView.rebuilding;
    if (aiLayerButton.isEnabled() != enabled)
        aiLayerButton.setEnabled (enabled);
    const auto text =
        sv::ui::refresh::aiLayerText (sv::ui::refresh::aiLayerSections ((int) write.songView.picked.size(), write.songView.selected >= 0));
    if (aiLayerButton.getButtonText() != text)
        aiLayerButton.setButtonText (text);
}
