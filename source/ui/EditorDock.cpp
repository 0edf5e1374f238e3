// The studio's and the dock's actions, the studio's status line and the page hand-offs that land in
// the dock or in Draw & sing. Every one runs on the message thread inside the gesture that asked.

#include "ui/SkyvendaleEditor.h"

#include "plugin/ProcessorWorkers.h"
#include "ui/DockRules.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"

namespace
{
// The dock's views: the track editor (Sample) and the effects rack (Effects); Grains opens page 5.
constexpr int sampleTab = 0, effectsTab = 1, grainsTab = 2;
constexpr int pageStudio = 1, pageVocals = 4, pageGrains = 5;
constexpr int drawSingTab = 1;

// Message thread: the editor may be gone, or may have asked again since.
void showRowsIfNewest (const juce::Component::SafePointer<SkyvendaleEditor>& editor, int request,
                       const std::vector<SkyvendaleProcessor::SongJob::PackRow>& rows)
{
    sv::ui::guarded ("the sample sources",
                     [&]
                     {
                         if (editor != nullptr && editor->sourceRowsAsked == request)
                             editor->showSourceRows (rows);
                     });
}
} // namespace

int SkyvendaleEditor::currentDockTab() const
{
    return dockTab;
}

void SkyvendaleEditor::showDockTab (int tab)
{
    if (tab == grainsTab)
    {
        // dockTab stays, so the studio comes back on the tab it had.
        grainsPage.loadTrack (openTrack());
        setPage (pageGrains);
        return;
    }
    dockTab = tab;
    if (tab == sampleTab)
        resetTrackEditorView();
    showDock();
    repaint();
}

void SkyvendaleEditor::resetTrackEditorView()
{
    if (trackEditor.dockTab == sampleTab)
        return;
    trackEditor.dockTab = sampleTab;
    trackEditor.resized();
    trackEditor.repaint();
}

void SkyvendaleEditor::toggleEffectsBrowser()
{
    browserOpen = !browserOpen;
    effectsButton.getProperties().set ("primary", browserOpen);
    resized();
    repaint();
}

void SkyvendaleEditor::addFx (int track, const juce::String& effect)
{
    if (track < 0 || track >= (int) polled.trackInfos.size())
        return;
    sv::fx::add (processor, track, effect);
    if (track != openTrack())
        trackEditor.select (track);
    dockHidden = false;
    dockTab = effectsTab;
    showDock();
    resized();
    repaint();
}

void SkyvendaleEditor::addEffectFromBrowser (const juce::String& effect)
{
    if (masterInDock && dockTab == effectsTab)
    {
        sv::fx::add (processor, sv::fx::masterTrack, effect);
        rack.repaint();
        return;
    }
    addFx (openTrack(), effect);
}

void SkyvendaleEditor::dropEffectOnTrack (int track, const juce::String& effect)
{
    addFx (track, effect);
}

void SkyvendaleEditor::openMasterEffects()
{
    if (!polled.songOpen)
        return;
    masterInDock = true;
    studio.repaint();
    dockHidden = false;
    dockTab = effectsTab;
    showDock();
    resized();
    repaint();
}

bool SkyvendaleEditor::masterDockShown() const
{
    return masterInDock && dockTab == effectsTab && !dockHidden;
}

void SkyvendaleEditor::studioTrackClicked (int track)
{
    masterInDock = false;
    if (track != openTrack())
        trackEditor.select (track);
    if (dockHidden)
    {
        dockHidden = false;
        setPage (pageStudio);
        resized();
    }
    else
    {
        // The rack may still show the master chain: point it at the picked track now, not at the
        // next layout.
        showDock();
    }
    repaint();
}

void SkyvendaleEditor::openTrackEditor (int track)
{
    trackEditor.select (track);
    dockHidden = false;
    dockTab = sampleTab;
    resetTrackEditorView();
    const auto split = sv::ui::dock::splitForTrackEditor (getHeight(), { studioSplit, userSized });
    studioSplit = split.studioSplit;
    userSized = split.userSized;
    showDock();
    resized();
    repaint();
}

void SkyvendaleEditor::saveLaneHeight (int height)
{
    sv::ui::settings::set ("laneHeight", height);
}

void SkyvendaleEditor::refreshSourceRows()
{
    // The rows read "sources.json" and walk the library: a worker builds them, the message thread
    // shows them, and only the newest request's rows are shown.
    const int request = ++sourceRowsAsked;
    juce::Component::SafePointer<SkyvendaleEditor> self (this);
    auto& owner = processor;
    sv::plugin::launchCounted (processor,
                               [&owner, self, request]
                               {
                                   auto rows = owner.songWork.packRows (owner.song);
                                   sv::plugin::postToProcessor (owner, [self, request, rows = std::move (rows)] (SkyvendaleProcessor&)
                                                                { showRowsIfNewest (self, request, rows); });
                               });
}

void SkyvendaleEditor::showSourceRows (std::vector<SkyvendaleProcessor::SongJob::PackRow> rows)
{
    sourcesPanel.rows = std::move (rows);
    sourcesPanel.firstRow = 0;
    sourcesPanel.resized();
    sourcesPanel.setVisible (true);
    sourcesPanel.toFront (false);
    sourcesPanel.repaint();
}

void SkyvendaleEditor::openVocalChain (int track)
{
    // The close is posted (never run inside the panel's own callback) and removes only the panel
    // that asked: one opened in between stays.
    const int serial = ++vocalPanelsOpened;
    juce::Component::SafePointer<SkyvendaleEditor> self (this);
    auto onClose = [self, serial]
    {
        juce::MessageManager::callAsync (
            [self, serial]
            {
                sv::ui::guarded ("the vocal chain's close",
                                 [&]
                                 {
                                     if (self != nullptr && self->vocalPanel != nullptr && self->vocalPanelSerial == serial)
                                         self->vocalPanel.reset();
                                 });
            });
    };
    vocalPanel = std::make_unique<VocalPanel> (processor, track, std::move (onClose)); // the one it replaces goes
    vocalPanelSerial = serial;
    vocalPanel->setVisible (true);
    addChildComponent (*vocalPanel);
    vocalPanel->setBounds (getLocalBounds());
    vocalPanel->toFront (true);
}

void SkyvendaleEditor::drawSingSection (const juce::String& text)
{
    vocalTab = drawSingTab;
    setPage (pageVocals);

    if (!polled.songOpen)
        return;
    const auto name = text.trim();
    const auto& sections = polled.song.sections;
    int index = -1;
    for (int i = 0; i < (int) sections.size(); ++i)
        if (const auto& section = sections[(size_t) i].name;
            juce::String::fromUTF8 (section.data(), (int) section.size()).equalsIgnoreCase (name))
        {
            index = i;
            break;
        }
    if (index < 0)
        return;

    auto& box = drawSing.sectionBox;
    if (box.getSelectedItemIndex() != index)
        if (const int id = box.getItemId (index); id != 0)
            box.setSelectedId (id, juce::sendNotificationAsync); // Draw & sing loads the section then

    if (drawSing.notes.empty())
    {
        // The take files are searched for the text as the studio gave it, spaces included.
        for (const auto& [token, notes] : drawSing.sungNotes)
        {
            const auto take = processor.takes.drawTakes().find (token);
            if (take == processor.takes.drawTakes().end() || notes.empty())
                continue;
            if (juce::File::createFileWithoutCheckingPath (take->second).getFileName().containsIgnoreCase (text))
                drawSing.notes = notes; // the last match wins
        }
    }
    drawSing.repaint();
}

void SkyvendaleEditor::addDrawnTake (const juce::File& take, int section, const juce::String& words, double seconds,
                                     const juce::String& voice)
{
    vocalTab = drawSingTab;
    setPage (pageVocals);
    drawSing.useRecording (take, section, words, seconds, voice);
}

bool SkyvendaleEditor::grainsPlaying() const
{
    return processor.grainSource != nullptr;
}

juce::String SkyvendaleEditor::studioStatusText() const
{
    // Runs inside the studio's paint: the poll's status copy, never the job's lock.
    sv::ui::dock::StatusInputs in;
    in.collectorText = autoAdd.status;
    in.recording = processor.takes.recordingMode() || processor.takes.recordingAudio();
    in.message = studioMessage;
    in.messageAt = (juce::uint32) studioMessageAt;
    in.notice = polled.note;
    in.noticeAt = polled.noteTime;
    in.now = juce::Time::getMillisecondCounter();
    return sv::ui::dock::statusLine (in);
}

std::vector<StudioView::Ghost> SkyvendaleEditor::pendingGhosts() const
{
    std::vector<StudioView::Ghost> ghosts;
    ghosts.reserve (autoAdd.pending.size());
    for (const auto& entry : autoAdd.pending)
        ghosts.push_back ({ entry.start, entry.length, entry.label });
    return ghosts;
}

void SkyvendaleEditor::flashStudioMessage (const juce::String& text)
{
    studioMessage = text;
    studioMessageAt = (int) juce::Time::getMillisecondCounter(); // read back as the unsigned counter
    studio.repaint();
}
