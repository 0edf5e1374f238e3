// Takes and mastering from the studio header, and the AI layer popup.

#include "plugin/ProcessorWorkers.h"
#include "ui/Backdrop.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleEditor.h"

#include <optional>

namespace
{
using Model = sv::ui::takes::Model;
} // namespace

void SkyvendaleEditor::listenToTake (int take)
{
    // The test and the request in one holding of the lock, so a write in between can't change the list.
    processor.song.withLock (
        [this, take] (sv::song::EditArgs&, sv::song::Status& status)
        {
            if (take < 0 || take >= status.takes.size())
                return;
            const auto folder = status.takes[take];
            if (status.songOpen && processor.song.songFolder().getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                return; // that take is already open
            processor.song.submitOpen (folder);
        });
}

void SkyvendaleEditor::mixTakes()
{
    if (mixTakesReading || polled.takes.size() < 2)
        return;
    juce::StringArray names;
    for (const auto& info : polled.trackInfos)
        names.add (info.name);
    const int open = polled.takeIndex, count = polled.takes.size();

    // The other takes' song files are read off the message thread; the menu opens from the posted
    // call, and a click in between does nothing (unless no thread could start at all).
    auto& owner = processor;
    mixTakesReading = sv::plugin::launchCounted (
        processor,
        [&owner, safe = juce::Component::SafePointer<SkyvendaleEditor> (this), names, open, count]
        {
            std::optional<Model> model;
            try
            {
                juce::Array<juce::File> folders;
                owner.song.withLock ([&folders] (sv::song::EditArgs&, sv::song::Status& status) { folders = status.takes; });
                std::vector<sv::ui::takes::TakeParts> takes;
                for (int t = 0; t < count; ++t)
                    if (t != open)
                        takes.push_back ({ t, sv::ui::takes::readTakeParts (t < folders.size() ? folders[t] : juce::File()) });
                model = sv::ui::takes::buildModel (names, takes);
            }
            catch (...) // out of memory: no menu, and the button works again
            {
            }
            sv::plugin::postToProcessor (owner,
                                         [safe, model] (SkyvendaleProcessor&)
                                         {
                                             if (auto* editor = safe.getComponent())
                                                 sv::ui::guarded ("mix takes",
                                                                  [editor, &model]
                                                                  {
                                                                      editor->mixTakesReading = false;
                                                                      if (model)
                                                                          editor->showMixTakes (*model);
                                                                  });
                                         });
        });
}

void SkyvendaleEditor::showMixTakes (Model model)
{
    mixTakesModel = std::move (model);
    if (!mixTakesButton.isShowing())
        return;
    const auto options = juce::PopupMenu::Options().withTargetComponent (&mixTakesButton).withDeletionCheck (*this);
    sv::ui::takes::toMenu (mixTakesModel)
        .showMenuAsync (options,
                        [safe = juce::Component::SafePointer<SkyvendaleEditor> (this), picks = mixTakesModel] (int result)
                        {
                            if (auto* editor = safe.getComponent())
                                sv::ui::guarded ("mix takes", [editor, result, &picks] { editor->mixTakesChosen (result, picks); });
                        });
}

void SkyvendaleEditor::mixTakesChosen (int result, const Model& model)
{
    const auto pick = sv::ui::takes::pickFor (model, result);
    if (!pick)
        return;
    processor.song.editWith (pick->track, sv::song::EditOp::trackFromTake,
                             [&pick] (sv::song::EditArgs& a)
                             {
                                 a.takeArgs[1] = pick->take;
                                 a.takeArgs[2] = pick->part;
                             });
}

void SkyvendaleEditor::masterTargetChanged()
{
    const int id = masterBox.getSelectedId();
    if (id > 1)
    {
        bool open = false;
        processor.song.withLock ([&open] (sv::song::EditArgs&, sv::song::Status& status) { open = status.songOpen; });
        if (!open || processor.mastering.isBusy())
        {
            // The choice is ignored, so the box goes back to the target in use.
            masterBox.setSelectedId (processor.mastering.preset() + 2, juce::dontSendNotification);
            return;
        }
    }
    processor.mastering.start (id - 2);
}

void SkyvendaleEditor::toggleMasterCompare()
{
    processor.mastering.setOn (!processor.mastering.isOn());
}

void SkyvendaleEditor::runAiLayer()
{
    if (songView.aiLayerButton.onClick)
        songView.aiLayerButton.onClick();
}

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
