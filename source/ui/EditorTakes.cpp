// The AI layer popup: opened on sections or for a track, closed by its own posted call.

#include "ui/Backdrop.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::openAiLayer (int firstSection, int sectionCount)
{
    layerPopup.reset(); // first, so the backdrop doesn't show it
    const int serial = ++layerPopupSerial;
    auto close = [safe = juce::Component::SafePointer<SkyvendaleEditor> (this), serial]
    {
        // Posted: the popup calls this from its own click handler and goes on running.
        juce::MessageManager::callAsync (
            [safe, serial]
            {
                if (auto* editor = safe.getComponent())
                    sv::ui::guarded ("the AI layer popup's close", [editor, serial] { editor->closeAiLayer (serial); });
            });
    };
    layerPopup = std::make_unique<sv::ai::LayerPopup> (pageContext, lookAndFeel.theme, firstSection, sectionCount, close);

    const auto blurred = sv::ui::backdropOf (*this);
    if (blurred.third.isValid())
    {
        layerPopup->backdrop = blurred.third;
        layerPopup->repaint();
    }
    addAndMakeVisible (*layerPopup);
    layerPopup->setBounds (0, 0, getWidth(), getHeight());
    layerPopup->toFront (true);
}

void SkyvendaleEditor::closeAiLayer (int serial)
{
    if (serial == layerPopupSerial)
        layerPopup.reset();
}

void SkyvendaleEditor::aiLayerForTrack (int track)
{
    const int sections = (int) polled.song.sections.size();
    if (sections == 0)
        return;
    openAiLayer (0, sections);
    if (layerPopup == nullptr)
        return;
    auto& box = layerPopup->notesSource;
    const int id = 100 + track;
    if (box.indexOfItemId (id) < 0 && track >= 0 && track < (int) polled.trackInfos.size())
        box.addItem ("the notes of " + polled.trackInfos[(size_t) track].name, id);
    if (box.indexOfItemId (id) >= 0)
        box.setSelectedId (id, juce::dontSendNotification);
    layerPopup->setMode (0);
}
