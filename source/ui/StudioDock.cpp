// The studio dock's actions, its choice between the track editor and the rack, and its poll step.
// Every action runs on the message thread inside the gesture that asked.

#include "ui/StudioDock.h"

#include "ui/pages/studio/DockRules.h"

namespace sv::ui
{
namespace
{
    // The dock's views: the track editor (Sample) and the effects rack (Effects); Grains opens the
    // grains page.
    constexpr int firstTrackView = sv::ui::tabNumber (DockTab::sample); // the track editor's first view
} // namespace

StudioDock::StudioDock (PageContext& c, const Theme*& theme)
    : Page (c), trackEditor (c, theme), sourcesPanel (c, theme),
      dockTabs (
          { "Sample", "Effects", "Grains" }, [this] { return currentDockTab(); }, [this] (int t) { showDockTab (t); }, theme),
      browser (c, theme), rack (c, theme)
{
    // The dock covers the editor: only its controls take clicks.
    setInterceptsMouseClicks (false, true);
    addChildComponent (trackEditor);
    dockTabs.setTooltip ("Sample: the track's sample, its drum grid or its notes. Sound: its volume and effects. Effects: its devices "
                         "(drag more in from the browser). Grains: re-plays it in tiny slices, in time.");
    addChildComponent (browser);
    addChildComponent (rack);
    addChildComponent (effectsButton);
    effectsButton.getProperties().set ("glass", true);
    effectsButton.setTooltip ("Audio effects: drag one onto a track (or double-click it for the open track)");
    addChildComponent (exportButton);
    exportButton.getProperties().set ("glass", true);
    exportButton.setTooltip ("Save the mix, the stems or the MIDI as WAV, AIFF, FLAC or M4A (Cmd + E)");
    exportButton.onClick = [this] { context.navigator().openExport(); };
    effectsButton.onClick = [this] { toggleEffectsBrowser(); };
    addChildComponent (dockTabs);
    trackEditor.dockTab = firstTrackView;
    trackEditor.resized();
}

StudioDock::~StudioDock() = default;

void StudioDock::showOn (bool onStudio, bool studioShown)
{
    trackEditor.setVisible (studioShown && dockTab != DockTab::effects);
    dockTabs.setVisible (studioShown);
    effectsButton.setVisible (studioShown);
    exportButton.setVisible (studioShown);
    browser.setVisible (studioShown && browserOpen);
    if (!onStudio)
        rack.setVisible (false);
}

void StudioDock::show (bool dockShown)
{
    const bool effectsShown = dockShown && dockTab == DockTab::effects;
    trackEditor.setVisible (dockShown && !effectsShown);
    rack.setVisible (effectsShown);
    if (!effectsShown)
        return;
    const int track = masterInDock ? sv::fx::masterTrack : trackEditor.track;
    if (track != rack.track)
    {
        rack.track = track;
        rack.scrollX = 0.0f;
        rack.repaint();
    }
    rack.setBounds (trackEditor.getBounds());
}

void StudioDock::refresh (const Tick& tick)
{
    auto& nav = context.navigator();
    if (!trackEditor.isVisible() && !rack.isVisible() && !nav.dockFolded())
    {
        nav.showDock();
        dockTabs.setVisible (true);
    }

    // Another track opened: the dock leaves the master's effects for it.
    if (trackEditor.track != trackBeforeMaster)
    {
        trackBeforeMaster = trackEditor.track;
        if (masterInDock)
        {
            masterInDock = false;
            repaint(); // the studio marks the master while its effects show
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

    trackEditor.refresh (tick);

    // Only the part's kind is copied: the whole part view would copy its notes 30 times a second.
    const bool room = sv::ui::dock::wantsRoom (trackEditor.dockTab, context.partKind (trackEditor.track), trackEditor.bigDrums,
                                               trackEditor.notesShown, trackEditor.bigNotes);
    if (room != dockWantsRoom)
    {
        dockWantsRoom = room;
        nav.relayout();
    }
}

int StudioDock::currentDockTab() const
{
    return sv::ui::tabNumber (dockTab);
}

void StudioDock::showDockTab (int number)
{
    const auto tab = static_cast<DockTab> (number);
    if (tab == DockTab::grains)
    {
        // dockTab stays, so the studio comes back on the tab it had.
        context.navigator().openTrackInGrains (trackEditor.track);
        return;
    }
    dockTab = tab;
    if (tab == DockTab::sample)
        resetTrackEditorView();
    context.navigator().showDock();
    repaint(); // the dock spans the editor: the whole editor
}

void StudioDock::resetTrackEditorView()
{
    if (trackEditor.dockTab == firstTrackView)
        return;
    trackEditor.dockTab = firstTrackView;
    trackEditor.resized();
    trackEditor.repaint();
}

void StudioDock::toggleEffectsBrowser()
{
    browserOpen = !browserOpen;
    effectsButton.getProperties().set ("primary", browserOpen);
    context.navigator().relayout();
}

void StudioDock::addFx (int track, const juce::String& effect)
{
    if (track < 0 || track >= (int) context.status().trackInfos.size())
        return;
    context.setEffect (track, effect, true);
    if (track != trackEditor.track)
        trackEditor.select (track);
    auto& nav = context.navigator();
    nav.unfoldDock();
    dockTab = DockTab::effects;
    nav.showDock();
    nav.relayout();
}

void StudioDock::addEffectFromBrowser (const juce::String& effect)
{
    const int target =
        sv::fx::pickTarget (masterInDock && dockTab == DockTab::effects, trackEditor.track, (int) context.status().trackInfos.size());
    if (target == sv::fx::masterTrack)
    {
        context.setEffect (target, effect, true);
        rack.repaint();
        return;
    }
    addFx (target, effect);
}

void StudioDock::openMasterEffects()
{
    if (!context.status().songOpen)
        return;
    auto& nav = context.navigator();
    masterInDock = true;
    nav.unfoldDock();
    dockTab = DockTab::effects;
    nav.showDock();
    nav.relayout();
}

bool StudioDock::masterDockShown() const
{
    return masterInDock && dockTab == DockTab::effects && !context.navigator().dockFolded();
}

void StudioDock::studioTrackClicked (int track)
{
    auto& nav = context.navigator();
    masterInDock = false;
    if (track != trackEditor.track)
        trackEditor.select (track);
    if (nav.dockFolded())
    {
        nav.unfoldDock();
        nav.showPage (sv::ui::Page::studio);
        nav.relayout();
    }
    else
    {
        // The rack may still show the master chain: point it at the picked track now, not at the
        // next layout.
        nav.showDock();
        repaint();
    }
}

void StudioDock::openTrackEditor (int track)
{
    auto& nav = context.navigator();
    trackEditor.select (track);
    nav.unfoldDock();
    dockTab = DockTab::sample;
    resetTrackEditorView();
    nav.giveDockRoom();
    nav.showDock();
    nav.relayout();
}

void StudioDock::refreshSourceRows()
{
    // The rows read "sources.json" and walk the library: a worker builds them, the message thread
    // shows them, and only the newest request's rows are shown.
    const int request = ++sourceRowsAsked;
    context.readSourceRows (
        [this, request] (std::vector<sv::song::library::PackRow> rows)
        {
            if (sourceRowsAsked == request)
                showSourceRows (std::move (rows));
        });
}

void StudioDock::showSourceRows (std::vector<sv::song::library::PackRow> rows)
{
    sourcesPanel.setRows (std::move (rows));
    sourcesPanel.firstRow = 0;
    sourcesPanel.resized();
    sourcesPanel.setVisible (true);
    sourcesPanel.toFront (false);
    sourcesPanel.repaint();
}

void StudioDock::openVocalChain (int track)
{
    // The close is posted (never run inside the panel's own callback) and removes only the panel
    // that asked: one opened in between stays.
    const int serial = ++vocalPanelsOpened;
    juce::Component::SafePointer<StudioDock> self (this);
    auto onClose = [self, serial]
    {
        juce::MessageManager::callAsync (
            [self, serial]
            {
                if (self != nullptr && self->vocalPanel != nullptr && self->vocalPanelSerial == serial)
                    self->vocalPanel.reset();
            });
    };
    vocalPanel = std::make_unique<VocalPanel> (context, track, std::move (onClose)); // the one it replaces goes
    vocalPanelSerial = serial;
    vocalPanel->setVisible (true);
    // The panel covers the whole editor, over every page, not only the dock's controls.
    auto& over = getParentComponent() != nullptr ? *getParentComponent() : static_cast<juce::Component&> (*this);
    over.addChildComponent (*vocalPanel);
    vocalPanel->setBounds (over.getLocalBounds());
    vocalPanel->toFront (true);
}
} // namespace sv::ui
