// The studio's and the dock's actions, the studio's status line and the page hand-offs that land in
// the dock. Every one runs on the message thread inside the gesture that asked.

#include "ui/SkyvendaleEditor.h"

#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/pages/studio/DockRules.h"

namespace
{
// The dock's views: the track editor (Sample) and the effects rack (Effects); Grains opens the
// grains page.
using sv::ui::DockTab;
using sv::ui::Page;
constexpr int firstTrackView = sv::ui::tabNumber (DockTab::sample); // the track editor's first view
} // namespace

int SkyvendaleEditor::currentDockTab() const
{
    return sv::ui::tabNumber (dockTab);
}

void SkyvendaleEditor::showDockTab (int number)
{
    const auto tab = static_cast<DockTab> (number);
    if (tab == DockTab::grains)
    {
        // dockTab stays, so the studio comes back on the tab it had.
        grainsPage.loadTrack (trackEditor.track);
        setPage (Page::grains);
        return;
    }
    dockTab = tab;
    if (tab == DockTab::sample)
        resetTrackEditorView();
    showDock();
    repaint();
}

void SkyvendaleEditor::resetTrackEditorView()
{
    if (trackEditor.dockTab == firstTrackView)
        return;
    trackEditor.dockTab = firstTrackView;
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
    sv::fx::add (pageContext, track, effect);
    if (track != trackEditor.track)
        trackEditor.select (track);
    dockHidden = false;
    dockTab = DockTab::effects;
    showDock();
    resized();
    repaint();
}

void SkyvendaleEditor::addEffectFromBrowser (const juce::String& effect)
{
    if (masterInDock && dockTab == DockTab::effects)
    {
        sv::fx::add (pageContext, sv::fx::masterTrack, effect);
        rack.repaint();
        return;
    }
    addFx (trackEditor.track, effect);
}

void SkyvendaleEditor::openMasterEffects()
{
    if (!polled.songOpen)
        return;
    masterInDock = true;
    studio.repaint();
    dockHidden = false;
    dockTab = DockTab::effects;
    showDock();
    resized();
    repaint();
}

bool SkyvendaleEditor::masterDockShown() const
{
    return masterInDock && dockTab == DockTab::effects && !dockHidden;
}

void SkyvendaleEditor::studioTrackClicked (int track)
{
    masterInDock = false;
    if (track != trackEditor.track)
        trackEditor.select (track);
    if (dockHidden)
    {
        dockHidden = false;
        setPage (Page::studio);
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
    dockTab = DockTab::sample;
    resetTrackEditorView();
    const auto split = sv::ui::dock::splitForTrackEditor (getHeight(), { studioSplit, userSized });
    studioSplit = split.studioSplit;
    userSized = split.userSized;
    showDock();
    resized();
    repaint();
}

void SkyvendaleEditor::refreshSourceRows()
{
    // The rows read "sources.json" and walk the library: a worker builds them, the message thread
    // shows them, and only the newest request's rows are shown.
    const int request = ++sourceRowsAsked;
    pageContext.readSourceRows (
        [this, request] (std::vector<sv::song::library::PackRow> rows)
        {
            if (sourceRowsAsked == request)
                showSourceRows (std::move (rows));
        });
}

void SkyvendaleEditor::showSourceRows (std::vector<sv::song::library::PackRow> rows)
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
    vocalPanel = std::make_unique<VocalPanel> (pageContext, track, std::move (onClose)); // the one it replaces goes
    vocalPanelSerial = serial;
    vocalPanel->setVisible (true);
    addChildComponent (*vocalPanel);
    vocalPanel->setBounds (getLocalBounds());
    vocalPanel->toFront (true);
}

void SkyvendaleEditor::flashStudioMessage (const juce::String& text)
{
    studioMessage = text;
    studioMessageAt = (int) juce::Time::getMillisecondCounter(); // read back as the unsigned counter
    studio.repaint();
}
